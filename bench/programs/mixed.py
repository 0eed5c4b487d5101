# A bit of everything: records in dictionaries, calls, matching, strings and floats.
def show(x):
    return str(int(x)) if x.is_integer() else repr(x)


def classify(n):
    match n % 3:
        case 0:
            return "fizz"
        case 1:
            return "buzz"
        case _:
            return "plain"


def score(record, bonus):
    base = len(record["name"]) + record["id"] % 7
    if "7" in record["name"]:
        base = base + bonus
    return base


def main():
    records = []
    weight = 0.0
    for i in range(400000):
        weight = weight + 0.5
        if weight > 10.0:
            weight = weight - 9.75
        records.append({"id": i, "name": f"item{i}", "weight": weight})
    total = 0
    heavy = 0.0
    fizz = buzz = plain = 0
    i = 0
    n = len(records)
    while i < n:
        record = records[i]
        total = total + score(record, 3)
        match classify(record["id"]):
            case "fizz":
                fizz += 1
            case "buzz":
                buzz += 1
            case _:
                plain += 1
        heavy = max(heavy, record["weight"])
        i = i + 1
    caps = ""
    for word in "the quick brown fox jumps over the lazy dog".split(" "):
        caps = caps + word[0:1].upper()
    print(total)
    print(fizz)
    print(buzz)
    print(plain)
    print(show(heavy))
    print(caps)


main()
