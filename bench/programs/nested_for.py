def main():
    total = 0
    for i in range(3000):
        for j in range(3000):
            total = total + (i * j) % 11
    print(total)


main()
