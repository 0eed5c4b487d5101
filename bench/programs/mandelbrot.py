def main():
    size = 600
    max_iter = 100
    step = 3.0 / size
    inside = 0
    iterations = 0
    ci = -1.5
    for y in range(size):
        cr = -2.0
        for x in range(size):
            zr = 0.0
            zi = 0.0
            n = 0
            while n < max_iter and zr * zr + zi * zi < 4.0:
                t = zr * zr - zi * zi + cr
                zi = 2.0 * zr * zi + ci
                zr = t
                n = n + 1
            iterations = iterations + n
            if n == max_iter:
                inside = inside + 1
            cr = cr + step
        ci = ci + step
    print(inside)
    print(iterations)


main()
