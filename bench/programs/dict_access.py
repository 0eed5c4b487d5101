def main():
    config = {"alpha": 1, "beta": 2, "gamma": 3, "delta": 4, "epsilon": 5}
    total = 0
    for i in range(4000000):
        point = {"x": i, "y": i % 10, "z": 2}
        total = total + point["x"] % 7 + point["y"] * point["z"] + config["gamma"] + config["epsilon"]
    print(total)


main()
