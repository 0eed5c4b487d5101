import sys
import threading


def down(n):
    if n == 0:
        return 0
    return down(n - 1) + 1


def main():
    total = 0
    for _ in range(20):
        total = total + down(100000)
    print(total)


# Deep recursion needs a high recursion limit and a thread with a big stack.
sys.setrecursionlimit(200000)
threading.stack_size(512 * 1024 * 1024)
thread = threading.Thread(target=main)
thread.start()
thread.join()
