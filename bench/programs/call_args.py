def combine(a, b, c, d):
    return a + b * c - d


def main():
    total = 0
    for i in range(8000000):
        total = combine(total, i, 3, 7) % 1000003
    print(total)


main()
