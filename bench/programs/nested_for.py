def main():
    total = 0
    for i in range(4500):
        for j in range(4500):
            total = total + (i * j) % 11
    print(total)


main()
