# Peak memory of a 1,000,000-element array and a 10 MB string.
def main():
    a = []
    for i in range(1000000):
        a.append(i)
    s = ""
    for _ in range(1000000):
        s = s + "0123456789"
    print(len(a))
    print(len(s))


main()
