# Binary trees: build and walk many complete binary trees of growing depth, with one long-lived
# tree kept throughout. A node is the tuple (left, right) and a leaf the empty tuple.
def make_tree(depth):
    if depth == 0:
        return ()
    return (make_tree(depth - 1), make_tree(depth - 1))


# The number of nodes of the tree.
def check(tree):
    if len(tree) == 0:
        return 1
    return 1 + check(tree[0]) + check(tree[1])


def main():
    n = 15
    min_depth = 4
    max_depth = n
    if min_depth + 2 > n:
        max_depth = min_depth + 2
    stretch_depth = max_depth + 1
    print(f"stretch tree of depth {stretch_depth}\t check: {check(make_tree(stretch_depth))}")

    long_lived = make_tree(max_depth)
    depth = min_depth
    while depth <= max_depth:
        iterations = 2 ** (max_depth - depth + min_depth)
        total = 0
        for i in range(iterations):
            total = total + check(make_tree(depth))
        print(f"{iterations}\t trees of depth {depth}\t check: {total}")
        depth = depth + 2
    print(f"long lived tree of depth {max_depth}\t check: {check(long_lived)}")


main()
