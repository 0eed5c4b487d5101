# The spectral norm of the infinite matrix A with A(i, j) = 1 / ((i + j)(i + j + 1) / 2 + i + 1),
# by ten rounds of the power method on its n-by-n corner, with float counters for the indices
# as in the Kovrel version; the norm is printed in units of 10^-9.
import math


def entry(i, j):
    s = i + j
    return 1.0 / (s * (s + 1.0) * 0.5 + i + 1.0)


# A times u.
def times(u):
    n = len(u)
    w = []
    fi = 0.0
    for i in range(n):
        total = 0.0
        fj = 0.0
        for j in range(n):
            total = total + entry(fi, fj) * u[j]
            fj = fj + 1.0
        w.append(total)
        fi = fi + 1.0
    return w


# A's transpose times u.
def times_transposed(u):
    n = len(u)
    w = []
    fi = 0.0
    for i in range(n):
        total = 0.0
        fj = 0.0
        for j in range(n):
            total = total + entry(fj, fi) * u[j]
            fj = fj + 1.0
        w.append(total)
        fi = fi + 1.0
    return w


def main():
    n = 500
    u = []
    for i in range(n):
        u.append(1.0)
    v = u
    for round in range(10):
        v = times_transposed(times(u))
        u = times_transposed(times(v))
    vbv = 0.0
    vv = 0.0
    for i in range(n):
        vbv = vbv + u[i] * v[i]
        vv = vv + v[i] * v[i]
    print(math.floor(math.sqrt(vbv / vv) * 1000000000.0 + 0.5))


main()
