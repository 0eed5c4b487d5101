def main():
    n = 1000000
    a = list(range(n))
    total = 0
    for _ in range(10):
        i = 0
        while i < n:
            total = total + a[i]
            i = i + 1
    print(total)


main()
