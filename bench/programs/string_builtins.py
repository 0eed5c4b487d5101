def main():
    line = "alpha,beta,gamma,delta,epsilon"
    total = 0
    hits = 0
    last = ""
    for i in range(2500000):
        parts = line.split(",")
        word = parts[i % 5].upper()
        head = word[0:3]
        tagged = f"{head}-{i % 100}"
        if "A" in tagged:
            hits = hits + 1
        total = total + len(tagged) + len(parts)
        last = tagged
    print(total)
    print(hits)
    print(last)


main()
