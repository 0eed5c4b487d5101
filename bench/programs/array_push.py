def main():
    a = []
    for i in range(5000000):
        a.append(i * 3)
    print(len(a))
    print(a[len(a) - 1])


main()
