import math


def show(x):
    return str(int(x)) if x.is_integer() else repr(x)


def main():
    x = 0.5
    low = 1000000.0
    high = 0.0
    floors = 0
    for i in range(4000000):
        x = x + 0.37
        if x > 1000.0:
            x = x - 999.25
        root = math.sqrt(x)
        floors = floors + math.floor(root)
        low = min(low, root)
        high = max(high, root)
    print(floors)
    print(show(low))
    print(show(high))


main()
