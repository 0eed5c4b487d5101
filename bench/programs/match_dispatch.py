def main():
    total = 0
    for i in range(14000000):
        match i % 6:
            case 0:
                total = total + 1
            case 1:
                total = total + 3
            case 2:
                total = total - 2
            case 3:
                total = total + 5
            case _:
                total = total + 1
    print(total)


main()
