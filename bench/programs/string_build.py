def main():
    pieces = ["ab", "cde", "f", "ghij"]
    s = ""
    for i in range(12000000):
        s = s + pieces[i % 4]
    print(len(s))


main()
