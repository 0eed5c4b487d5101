#!/usr/bin/env python3
"""A window open under the headless driver, through the real executable.

Usage: window_process.py KOVREL CASE [--sanitized]

signals              SIGINT and SIGTERM end a script run at once with a window open (busy
                     loop, long drawing call, `present` loop that ignores `is_open`); in the
                     interactive loop SIGINT abandons the running entry and the loop goes on
closed_descriptors   standard input or output closed at start behaves as closed also once a
                     window has opened descriptors of its own
huge_shapes          shapes of any size, drawn and filled, finish in bounded memory, and so
                     does drawing millions of shapes without `present`

The memory case runs under an address-space limit, which AddressSanitizer cannot take: with
--sanitized it is skipped (exit status 77).
"""

import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 120
SKIPPED = 77
HEADLESS = {"SDL_VIDEODRIVER": "dummy"}
# The interpreter's 1 GiB stack reservation, SDL, and room to spare.
ADDRESS_SPACE_LIMIT = 1600 * 1024 * 1024
# Resident memory a run may reach: far below what SDL's queue grew to (hundreds of MB).
RESIDENT_LIMIT_KB = 150 * 1024


class Failure(Exception):
    pass


def expect(what, got, wanted):
    if got != wanted:
        raise Failure(f"{what}: got {got!r}, wanted {wanted!r}")


def script(directory, name, text):
    path = os.path.join(directory, name + ".kv")
    with open(path, "w") as f:
        f.write(text)
    return path


def read_until(stream, wanted, seen=b""):
    deadline = time.monotonic() + TIMEOUT
    fd = stream.fileno()
    while not seen.endswith(wanted):
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(fd, 65536) if ready else b""
        if not chunk:
            raise Failure(f"output ends {seen[-200:]!r}, waited for {wanted!r}")
        seen += chunk
    return seen


def wait(process, what):
    try:
        return process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure(f"{what}: still running {TIMEOUT}s after the signal")


def signals(kovrel, directory):
    # The division by zero writes a line to standard error at once: the window is open and
    # the script has reached its loop.
    started = "window(100, 100)\nx = 1 / 0\n"
    loops = {
        "a busy loop": "while true { x = 1 }\n",
        "a long drawing call": "while true { fill(circle(-2147483548, 20, 2147483647), color(1, 2, 3)) }\n",
        "a present loop ignoring is_open": "while true { present() }\n",
    }
    for label, loop in loops.items():
        path = script(directory, "loop", started + loop)
        for sig in (signal.SIGINT, signal.SIGTERM):
            process = subprocess.Popen([kovrel, path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=HEADLESS)
            read_until(process.stderr, b"Error: division by zero\n")
            time.sleep(0.2)
            process.send_signal(sig)
            expect(f"{label}, {sig.name}: ended by", wait(process, label), -sig)

    # The interactive loop: Ctrl-C abandons the running entry, the window stays.
    entries = {
        "a busy loop": b"while true { x = 1 }\n",
        "a long drawing call": b"fill(circle(-2147483548, 20, 2147483647), color(1, 2, 3))\n",
        "a present loop ignoring is_open": b"while true { present() }\n",
    }
    for label, entry in entries.items():
        process = subprocess.Popen([kovrel], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=HEADLESS)
        process.stdin.write(b"window(100, 100)\n" + entry)
        process.stdin.flush()
        read_until(process.stdout, b">>> >>> ")
        time.sleep(0.3)
        process.send_signal(signal.SIGINT)
        read_until(process.stderr, b"Error: interrupted\n")
        out, err = process.communicate(b"print(is_open())\n", timeout=TIMEOUT)
        expect(f"interactive {label}: after the interrupt", out, b">>> true\n>>> ")
        expect(f"interactive {label}: exit status", process.returncode, 0)


def closed_descriptors(kovrel, directory):
    bad_descriptor = b"Error: " + os.strerror(9).encode() + b"\n"  # EBADF
    for window in ("", "window(100, 100)\n"):
        label = "with a window" if window else "without a window"
        printer = script(directory, "printer", window + 'print("hello")\n')
        result = subprocess.run([kovrel, printer], stdin=subprocess.DEVNULL, stdout=None, stderr=subprocess.PIPE,
                                env=HEADLESS, timeout=TIMEOUT, preexec_fn=lambda: os.close(1))
        expect(f"output closed, {label}: standard error", result.stderr, bad_descriptor)
        expect(f"output closed, {label}: exit status", result.returncode, 1)

        reader = script(directory, "reader", window + 's = input("? ")\nprint(concat("[", s, "]"))\n')
        result = subprocess.run([kovrel, reader], stdin=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=HEADLESS, timeout=TIMEOUT, preexec_fn=lambda: os.close(0))
        expect(f"input closed, {label}: standard output", result.stdout, b"? []\n")
        expect(f"input closed, {label}: exit status", result.returncode, 0)


def huge_shapes(kovrel, directory, sanitized):
    if sanitized:
        sys.exit(SKIPPED)
    shapes = [
        "draw(triangle(0, 0, 3000000000, 0, 0, 10), c)",
        "fill(triangle(0, 0, 3000000000, 0, 0, 10), c)",
        "fill(circle(100, 50, 200000000), c)",
        "draw(circle(100, 50, 200000000), c)",
        "draw(circle(50, 50, 2147483647), c)",
        "fill(circle(50, 50, 2147483647), c)",
        "draw(circle(50, 50, 4294967295), c)",
        "fill(circle(50, 50, 4294967295), c)",
        "draw(triangle(-2147483648, -2147483648, 2147483647, 0, 0, 2147483647), c)",
        "fill(triangle(-2147483648, -2147483648, 2147483647, 0, 0, 2147483647), c)",
        "draw(triangle(-2147483648, 2147483647, 2147483647, -2147483648, 50, 50), c)",
        "fill(triangle(-2147483648, 2147483647, 2147483647, -2147483648, 50, 50), c)",
        "fill(rect(0, 1073741823, 64, 1073741823), c)",
        "draw(rect(0, 2000000000, 10, 2000000000), c)",
        # Millions of small shapes without a frame ever shown.
        "let i = 0\nwhile i < 3000000 {\n    draw(rect(1, 1, 5, 5), c)\n    i = i + 1\n}",
    ]

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT))

    for shape in shapes:
        path = script(directory, "shape", "window(100, 100)\nlet c = color(9, 9, 9)\n" + shape +
                      '\npresent()\nprint("done")\n')
        process = subprocess.Popen([kovrel, path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=HEADLESS, preexec_fn=limited)
        try:
            out, err = process.communicate(timeout=TIMEOUT * 2)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise Failure(f"{shape}: still running after {TIMEOUT * 2}s")
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        expect(f"{shape}: output", (out, err, process.returncode), (b"done\n", b"", 0))
        # Children's peak so far: each run stays below the limit.
        if usage.ru_maxrss > RESIDENT_LIMIT_KB:
            raise Failure(f"{shape}: {usage.ru_maxrss} KB resident, more than {RESIDENT_LIMIT_KB} KB")


def main():
    cases = {"signals": signals, "closed_descriptors": closed_descriptors, "huge_shapes": huge_shapes}
    if len(sys.argv) < 3 or sys.argv[2] not in cases:
        sys.exit(f"usage: {sys.argv[0]} KOVREL {{{'|'.join(cases)}}} [--sanitized]")
    sanitized = "--sanitized" in sys.argv[3:]
    with tempfile.TemporaryDirectory() as directory:
        try:
            if sys.argv[2] == "huge_shapes":
                huge_shapes(sys.argv[1], directory, sanitized)
            else:
                cases[sys.argv[2]](sys.argv[1], directory)
        except Failure as failure:
            print(f"{sys.argv[2]}: {failure}", file=sys.stderr)
            sys.exit(1)
    print(f"{sys.argv[2]}: ok")


if __name__ == "__main__":
    main()
