#!/usr/bin/env python3
"""Standard streams and signals through the real executable.

Usage: streams.py KOVREL CASE

early_reader_exit  the reader of standard output goes away (`| head -1`): kovrel ends at once,
                   quietly, status 0
failing_output     standard output on /dev/full or closed: one "Error: " line, status 1
odd_input          standard input closed, unreadable, binary, huge or without line ends:
                   `input` and the interactive loop carry on and never hang
failing_error      standard error on /dev/full or closed: the run itself is unaffected
interrupts         SIGINT ends a script run as usual; in the interactive loop it stops an
                   `input` call of the running entry and the loop goes on
whole_lines        lines as long as the output buffer and longer, between short ones, come out
                   whole and in order, to a pipe and to a file
endless_lines      a line or an unfinished entry that outgrows the memory budget (under an
                   address-space limit): "Error: out of memory" and status 1 for `input` in a
                   script; the interactive loop drops the entry, goes on and ends at the end
                   of input

Exit status 0 when every check holds, 1 with a description of the first that does not.
"""

import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60
BANNER = b"Welcome to Kovrel Interactive REPL!\nType 'exit' to quit.\n\n"


class Failure(Exception):
    pass


def expect(what, got, wanted):
    if got != wanted:
        shown = lambda t: repr(t if len(t) < 300 else t[:150] + b" ... " + t[-150:])
        raise Failure(f"{what}: got {shown(got) if isinstance(got, bytes) else got!r}, "
                      f"wanted {shown(wanted) if isinstance(wanted, bytes) else wanted!r}")


class Scripts:
    """Script files in a temporary directory, named after what they do."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()

    def path(self, name, text):
        path = os.path.join(self.dir.name, name + ".kv")
        with open(path, "w") as f:
            f.write(text)
        return path


def wait(process, what):
    try:
        return process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure(f"{what}: still running after {TIMEOUT}s")


def early_reader_exit(kovrel, scripts):
    endless = 'while true { print("line") }\n'
    long_lines = 's = "x"\nwhile len(s) < 200000 { s = s + s }\nwhile true { print(s) }\n'
    runs = {
        "endless prints": ([kovrel, scripts.path("endless", endless)], None),
        "prints longer than the buffer": ([kovrel, scripts.path("long", long_lines)], None),
        "interactive loop": ([kovrel], endless.encode()),
    }
    for label, (command, stdin) in runs.items():
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env={})
        if stdin is not None:
            process.stdin.write(stdin)
        process.stdin.close()
        # What `head -1` does: read the first line, then go away.
        first = process.stdout.readline()
        if not first:
            raise Failure(f"{label}: no output at all")
        process.stdout.close()
        status = wait(process, label)
        err = process.stderr.read()
        expect(f"{label}: standard error", err, b"")
        expect(f"{label}: exit status", status, 0)


def run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, pass_fds=(),
        preexec=None, input_bytes=None):
    try:
        result = subprocess.run(command, stdin=stdin if input_bytes is None else None, input=input_bytes,
                                stdout=stdout, stderr=stderr, env={}, timeout=TIMEOUT,
                                preexec_fn=preexec, pass_fds=pass_fds)
    except subprocess.TimeoutExpired:
        raise Failure(f"{command[1:]}: still running after {TIMEOUT}s")
    return result


def close_fd(fd):
    return lambda: os.close(fd)


def failing_output(kovrel, scripts):
    short = scripts.path("short", 'print("hello")\n')
    long = scripts.path("long", 'i = 0\nwhile i < 100000 { print("a line of output") i += 1 }\nprint("done")\n')
    commands = {
        "a short script": [kovrel, short],
        "a long script": [kovrel, long],
        "the help text": [kovrel, "--help"],
        "the version": [kovrel, "--version"],
        "the interactive loop": [kovrel],
    }
    no_space = os.strerror(28).encode()  # ENOSPC
    bad_descriptor = os.strerror(9).encode()  # EBADF
    for label, command in commands.items():
        with open("/dev/full", "wb") as full:
            result = run(command, stdout=full, input_bytes=b'print("x")\n')
        expect(f"{label} on /dev/full: standard error", result.stderr, b"Error: " + no_space + b"\n")
        expect(f"{label} on /dev/full: exit status", result.returncode, 1)
        result = run(command, stdout=None, preexec=close_fd(1), input_bytes=b'print("x")\n')
        expect(f"{label} with output closed: standard error", result.stderr,
               b"Error: " + bad_descriptor + b"\n")
        expect(f"{label} with output closed: exit status", result.returncode, 1)


def odd_input(kovrel, scripts):
    # `input` reads three lines and shows what it got, with its length.
    reader = scripts.path("reader", 'i = 0\nwhile i < 3 { s = input("? ")\n print(concat("[", s, "] ", len(s)))\n i += 1 }\n')
    empty_three = b"? [] 0\n" * 3
    big = b"y" * (8 << 20)
    cases = {
        "closed": (None, close_fd(0), empty_three),
        "a directory": (None, lambda: os.dup2(os.open("/", os.O_RDONLY), 0), empty_three),
        "not UTF-8": (b"\xff\xfe bad\n\xc3\x28\nok\n", None, b"? [] 0\n? [] 0\n? [ok] 2\n"),
        "NUL bytes": (b"a\x00b\n\x00\n", None, b"? [a\x00b] 3\n? [\x00] 1\n? [] 0\n"),
        "no final line feed": (b"one\r\ntwo", None, b"? [one] 3\n? [two] 3\n? [] 0\n"),
        "a huge line": (big + b"\nz\n", None, b"? [" + big + b"] " + str(len(big)).encode() + b"\n? [z] 1\n? [] 0\n"),
    }
    for label, (data, preexec, wanted) in cases.items():
        stdin = subprocess.DEVNULL if data is None else None
        result = run([kovrel, reader], stdin=stdin, input_bytes=data, preexec=preexec)
        expect(f"input from {label}: standard error", result.stderr, b"")
        expect(f"input from {label}: standard output", result.stdout, wanted)
        expect(f"input from {label}: exit status", result.returncode, 0)

    # The interactive loop on the same kinds of input ends quietly at their end.
    loop_cases = {
        "closed": (None, close_fd(0), BANNER + b">>> "),
        "a directory": (None, lambda: os.dup2(os.open("/", os.O_RDONLY), 0), BANNER + b">>> "),
        "binary": (bytes(range(256)) * 64 + b"\nprint(1)\n", None, None),
        "not UTF-8 lines": (b"\xff\xfeprint(2)\nprint(3)\n", None, BANNER + b">>> >>> 3\n>>> "),
        "a huge line": (b"x = \"" + big + b"\"\nprint(len(x))\n", None,
                        BANNER + b">>> >>> " + str(len(big)).encode() + b"\n>>> "),
    }
    for label, (data, preexec, wanted) in loop_cases.items():
        stdin = subprocess.DEVNULL if data is None else None
        result = run([kovrel], stdin=stdin, input_bytes=data, preexec=preexec)
        expect(f"interactive loop on {label}: exit status", result.returncode, 0)
        if wanted is not None:
            expect(f"interactive loop on {label}: standard output", result.stdout, wanted)
            expect(f"interactive loop on {label}: standard error", result.stderr, b"")
        elif not result.stdout.startswith(BANNER):
            raise Failure(f"interactive loop on {label}: no banner")


def failing_error(kovrel, scripts):
    script = scripts.path("divides", 'print(1 / 0)\nprint("still here")\n')
    with open("/dev/full", "wb") as full:
        result = run([kovrel, script], stderr=full)
    expect("error on /dev/full: standard output", result.stdout, b"0\nstill here\n")
    expect("error on /dev/full: exit status", result.returncode, 0)
    result = run([kovrel, script], stderr=None, preexec=close_fd(2))
    expect("error closed: standard output", result.stdout, b"0\nstill here\n")
    expect("error closed: exit status", result.returncode, 0)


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


def interrupts(kovrel, scripts):
    # A script run keeps the usual Ctrl-C: the process ends by the signal.
    # Output to a pipe is buffered: the division-by-zero line shows that the script runs, and
    # `input` flushes its prompt.
    runs = {
        "a busy script": (scripts.path("busy", "x = 1 / 0\nwhile true { x = 1 }\n"), "stderr",
                          b"Error: division by zero\n"),
        "a script waiting for input": (scripts.path("waiting", 'x = input("started")\n'), "stdout",
                                       b"started"),
    }
    for label, (path, stream, started) in runs.items():
        process = subprocess.Popen([kovrel, path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env={})
        read_until(getattr(process, stream), started)
        process.send_signal(signal.SIGINT)
        status = wait(process, label)
        expect(f"{label}: ended by", status, -signal.SIGINT)

    # In the interactive loop, SIGINT stops an `input` call of the running entry; the rest of
    # the entry is abandoned and the variables stay.
    process = subprocess.Popen([kovrel], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env={})
    process.stdin.write(b'x = 5\nname = input("name? ")\n')
    process.stdin.flush()
    seen = read_until(process.stdout, b">>> >>> name? ")
    process.send_signal(signal.SIGINT)
    seen = read_until(process.stdout, b">>> ", seen)
    err = read_until(process.stderr, b"Error: interrupted\n")
    rest_out, rest_err = process.communicate(b"print(x, name)\n", timeout=TIMEOUT)
    expect("interrupted input: standard output", seen + rest_out, BANNER + b">>> >>> name? >>> 5\nnull\n>>> ")
    expect("interrupted input: standard error", err + rest_err, b"Error: interrupted\n")
    expect("interrupted input: exit status", process.returncode, 0)


# Small enough that a line or an entry outgrows the budget after a few hundred megabytes.
ADDRESS_SPACE_LIMIT = 512 << 20


def whole_lines(kovrel, scripts):
    buffer = 64 * 1024
    sizes = [buffer - 2, buffer - 1, buffer, buffer + 1, 3 * buffer]
    text = 'def line(n) {\n    let s = ""\n    while len(s) < n { s = s + "x" }\n    return s\n}\n'
    wanted = b""
    for size in sizes:
        text += f'print(1)\nprint(line({size}))\nprint("", -9223372036854775807 - 1)\n'
        wanted += b"1\n" + b"x" * size + b"\n\n-9223372036854775808\n"
    script = scripts.path("whole_lines", text)
    expect("to a pipe", run([kovrel, script]).stdout, wanted)
    with tempfile.TemporaryFile() as out:
        run([kovrel, script], stdout=out)
        out.seek(0)
        expect("to a file", out.read(), wanted)


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT))


def input_file(work, name, parts):
    """A file of standard input built from (bytes, repeat) parts, written piece by piece."""
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        for data, times in parts:
            for _ in range(times):
                f.write(data)
    return path


def endless_lines(kovrel, scripts):
    reader = scripts.path("reads", 's = input("? ")\nprint("never")\n')
    with open("/dev/zero", "rb") as zeros:
        result = run([kovrel, reader], stdin=zeros, preexec=limit_address_space)
    expect("input from /dev/zero: standard output", result.stdout, b"? ")
    expect("input from /dev/zero: standard error", result.stderr, b"Error: out of memory\n")
    expect("input from /dev/zero: exit status", result.returncode, 1)

    chunk = b"x" * (1 << 20)
    comment = b"# " + b"c" * (4 << 20) + b"\n"
    work = scripts.dir.name
    sessions = {
        # One line longer than the budget: dropped with the error, the next line runs.
        "an over-long line": (input_file(work, "long.in", [(b"print(1)\n", 1), (chunk, 768), (b"\nprint(2)\n", 1)]),
                              BANNER + b">>> 1\n>>> >>> 2\n>>> "),
        # An open bracket and then lines that each fit but together do not: the entry is
        # dropped, the lines after the failure are entries of their own (comments here).
        "an over-long entry": (input_file(work, "entry.in", [(b"x = [\n", 1), (comment, 128), (b"]\nprint(3)\n", 1)]),
                               None),
    }
    for label, (path, wanted) in sessions.items():
        with open(path, "rb") as stdin:
            result = run([kovrel], stdin=stdin, preexec=limit_address_space)
        expect(f"interactive loop on {label}: standard error", result.stderr, b"Error: out of memory\n")
        expect(f"interactive loop on {label}: exit status", result.returncode, 0)
        if wanted is not None:
            expect(f"interactive loop on {label}: standard output", result.stdout, wanted)
        elif not (result.stdout.startswith(BANNER + b">>> ... ") and result.stdout.endswith(b">>> >>> 3\n>>> ")):
            raise Failure(f"interactive loop on {label}: standard output {result.stdout[:200]!r} ... {result.stdout[-200:]!r}")


CASES = {f.__name__: f for f in (early_reader_exit, failing_output, odd_input, failing_error, interrupts,
                                 whole_lines, endless_lines)}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        sys.exit(f"usage: {sys.argv[0]} KOVREL {{{'|'.join(CASES)}}}")
    scripts = Scripts()
    try:
        CASES[sys.argv[2]](sys.argv[1], scripts)
    except Failure as failure:
        print(f"{sys.argv[2]}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"{sys.argv[2]}: ok")


if __name__ == "__main__":
    main()
