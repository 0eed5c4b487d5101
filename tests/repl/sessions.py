#!/usr/bin/env python3
"""Interactive-loop sessions that a golden file cannot express.

Usage: sessions.py KOVREL SESSION

terminal_editing   under a pseudo-terminal: a multi-line function, line editing keys, the
                   up arrow recalling an earlier entry, "exit"
terminal_interrupt under a pseudo-terminal: Ctrl-C at a continuation prompt and during a
                   running entry, each followed by working entries
piped_interrupt    standard input is a pipe: SIGINT at the prompt and during an entry
deep_nesting       generated entries nested past the parser's limit, three in a row, then
                   entries that still work
long_lines         lines of hundreds of kilobytes, for the loop and for `input`, on a pipe

Exit status 0 when the session behaves, 1 with a description otherwise.
"""

import os
import pty
import re
import select
import signal
import subprocess
import sys
import time

TIMEOUT = 20.0
BANNER = b"Welcome to Kovrel Interactive REPL!\nType 'exit' to quit.\n\n"

UP = b"\x1b[A"
LEFT = b"\x1b[D"
RIGHT = b"\x1b[C"
BACKSPACE = b"\x7f"
CTRL_A = b"\x01"
CTRL_C = b"\x03"
CTRL_D = b"\x04"
CTRL_U = b"\x15"
CTRL_W = b"\x17"


class SessionFailure(Exception):
    pass


class Terminal:
    """kovrel on a pseudo-terminal; `expect` waits for a pattern in what it writes."""

    def __init__(self, kovrel):
        pid, fd = pty.fork()
        if pid == 0:
            env = {"TERM": "xterm", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
            # The sanitizer build's settings (leak suppressions among them) pass through.
            for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
                if name in os.environ:
                    env[name] = os.environ[name]
            os.execve(kovrel, [kovrel], env)
        self.pid, self.fd = pid, fd
        self.seen = b""   # everything written so far
        self.start = 0    # where the next expect begins looking

    def send(self, data):
        # The prompt can reach us a moment before the line editor has put the terminal into
        # raw mode; keys sent in that moment would be echoed and queued by the terminal
        # driver instead. A short pause keeps the session from racing the editor.
        time.sleep(0.15)
        os.write(self.fd, data)

    def expect(self, pattern):
        regex = re.compile(pattern, re.DOTALL)
        deadline = time.monotonic() + TIMEOUT
        while True:
            match = regex.search(self.seen, self.start)
            if match:
                self.start = match.end()
                return match
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not self._read(remaining):
                raise SessionFailure(f"never saw {pattern!r}; output after the last match:\n"
                                     f"{self.seen[self.start:]!r}")

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # the child has gone and the terminal is closed
            return False
        self.seen += chunk
        return bool(chunk)

    def wait_exit(self):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                return os.waitstatus_to_exitcode(status)
            self._read(0.1)
        os.kill(self.pid, signal.SIGKILL)
        raise SessionFailure("kovrel did not end")


def check_status(status):
    if status != 0:
        raise SessionFailure(f"exit status {status}, expected 0")


def between(term, prefix_pattern):
    """The text kovrel writes after `prefix_pattern` up to its next ">>> " prompt."""
    term.expect(prefix_pattern)
    return term.expect(rb"(.*?)>>> ").group(1)


def terminal_editing(kovrel):
    term = Terminal(kovrel)
    term.expect(re.escape(BANNER.replace(b"\n", b"\r\n")) + rb">>> ")

    # A function typed over three lines, each continuation prompted with "... ".
    term.send(b"def twice(x) {\r")
    term.expect(rb"\.\.\. ")
    term.send(b"return x * 2\r")
    term.expect(rb"\.\.\. ")
    term.send(b"}\r")
    term.expect(rb">>> ")
    term.send(b"print(twice(21))\r")
    term.expect(rb"\r\n42\r\n>>> ")

    # The up arrow brings back the previous line; Enter runs it again.
    term.send(UP)
    term.expect(rb"print\(twice\(21\)\)")
    term.send(b"\r")
    term.expect(rb"\r\n42\r\n>>> ")

    # The history holds every line, a repeated one once; a recalled line can be edited
    # before it runs.
    term.send(b"z = 5\r")
    term.expect(rb">>> ")
    term.send(UP + UP + LEFT * 2 + BACKSPACE * 2 + b"z\r")
    term.expect(rb"\r\n10\r\n>>> ")

    # Ctrl-A moves to the start of the line, Ctrl-U drops what is before the cursor,
    # Ctrl-W the word before it. Each would leave a different program if it did nothing.
    term.send(b'rint("home")' + CTRL_A + b"p\r")
    term.expect(rb"\r\nhome\r\n>>> ")
    term.send(b"zzz" + CTRL_U + b'print("cleared")\r')
    term.expect(rb"\r\ncleared\r\n>>> ")
    term.send(b"print(oops" + CTRL_W + b'"word")\r')
    output = between(term, rb"\r\n")
    if output != b"word\r\n":
        raise SessionFailure(f"Ctrl-W: printed {output!r}, expected b'word\\r\\n'")

    # Backspace removes a character beyond ASCII whole (half of one would make the line
    # invalid UTF-8, which the loop drops), and the left arrow steps over it.
    term.send('print("caf\u00e9\u00e9'.encode() + BACKSPACE + b'")\r')
    term.expect(rb"\r\ncaf\xc3\xa9\r\n>>> ")
    term.send('print("\u00e9t\u00e9")'.encode() + LEFT * 4 + BACKSPACE + b"-" + RIGHT + b"-\r")
    term.expect(rb"\r\n-t-\xc3\xa9\r\n>>> ")

    # Ctrl-D inside a line deletes the character under the cursor and ends nothing.
    term.send(b'print("ab")' + LEFT * 3 + CTRL_D + b"\r")
    term.expect(rb"\r\na\r\n>>> ")

    term.send(b"exit\r")
    term.expect(rb"Goodbye!\r\n")
    check_status(term.wait_exit())


def terminal_interrupt(kovrel):
    term = Terminal(kovrel)
    term.expect(rb">>> ")
    # Ctrl-C while an entry is being continued drops it; the next prompt starts afresh.
    term.send(b"def dropped() {\r")
    term.expect(rb"\.\.\. ")
    term.send(b"print(1)\r")
    term.expect(rb"\.\.\. ")
    term.send(CTRL_C)
    term.expect(rb">>> ")
    term.send(b"print(typeof(dropped))\r")
    term.expect(rb"\r\nnull\r\n>>> ")

    # Ctrl-C stops a running entry; the interpreter keeps what was done before.
    term.send(b"n = 0\r")
    term.expect(rb">>> ")
    term.send(b'while true { if n == 1000 { print("running") } n += 1 }\r')
    term.expect(rb"running\r\n")
    term.send(CTRL_C)
    term.expect(rb"Error: interrupted\r\n>>> ")
    term.send(b"print(n > 0)\r")
    term.expect(rb"\r\ntrue\r\n>>> ")

    # End of input at the prompt ends the loop quietly: nothing after the prompt, not even
    # an echo of the key.
    term.send(CTRL_D)
    check_status(term.wait_exit())
    if not term.seen.endswith(b">>> "):
        raise SessionFailure(f"end of input must write nothing; output ends {term.seen[-40:]!r}")


class Piped:
    """kovrel with standard input, output and error on pipes."""

    def __init__(self, kovrel):
        self.process = subprocess.Popen([kovrel], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env={})
        self.out = b""
        self.err = b""

    def send(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def expect_out(self, data):
        self.out = self._expect(self.process.stdout, self.out, data)

    def expect_err(self, data):
        self.err = self._expect(self.process.stderr, self.err, data)

    @staticmethod
    def _expect(stream, seen, data):
        fd = stream.fileno()
        deadline = time.monotonic() + TIMEOUT
        while not seen.endswith(data):
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(fd, 4096) if ready else b""
            if not chunk:
                raise SessionFailure(f"stream ends {seen[-200:]!r}, waited for {data!r}")
            seen += chunk
        return seen

    def interrupt(self):
        self.process.send_signal(signal.SIGINT)

    def finish(self):
        rest_out, rest_err = self.process.communicate(timeout=TIMEOUT)
        check_status(self.process.returncode)
        return self.out + rest_out, self.err + rest_err


def piped_interrupt(kovrel):
    session = Piped(kovrel)
    session.expect_out(BANNER + b">>> ")
    session.send(b"def dropped() {\n")
    session.expect_out(b"... ")
    session.interrupt()
    session.expect_out(b"... \n>>> ")
    # Standard output is a pipe and stays buffered while the loop runs; the division-by-zero
    # line on standard error shows that the entry is under way.
    session.send(b"n = 0\nwhile true { if n == 1000 { z = 1 / 0 } n += 1 }\n")
    session.expect_err(b"Error: division by zero\n")
    session.interrupt()
    session.expect_out(b">>> >>> >>> ")
    session.send(b"print(n > 0, typeof(dropped))\n")
    out, err = session.finish()
    expected = BANNER + b">>> ... \n>>> >>> >>> true\nnull\n>>> "
    if out != expected or err != b"Error: division by zero\nError: interrupted\n":
        raise SessionFailure(f"output {out!r}\nerror {err!r}")


def deep_nesting(kovrel):
    depth = 100001
    entries = [
        b"x = 7",
        b"y = " + b"(" * depth + b"1" + b")" * depth,
        b"y = " + b"[" * depth + b"]" * depth,
        b"y = " + b"-" * depth + b"1",
        b"print(x, y)",
        b"x = x + 1",
        b"print(x)",
    ]
    result = subprocess.run([kovrel], input=b"\n".join(entries) + b"\n", capture_output=True,
                            timeout=120, env={})
    check_status(result.returncode)
    expected_out = BANNER + b">>> " * 5 + b"7\nnull\n>>> >>> 8\n>>> "
    expected_err = b"Error: maximum nesting depth exceeded\n" * 3
    # A sanitizer build notes once that it leaves deep unwinds to the program: not a report.
    stderr = re.sub(rb"==\d+==WARNING: ASan is ignoring requested __asan_handle_no_return: [^\n]*\n"
                    rb"False positive error reports may follow\n"
                    rb"For details see https://github.com/google/sanitizers/issues/189\n",
                    b"", result.stderr)
    if result.stdout != expected_out or stderr != expected_err:
        raise SessionFailure(f"output {result.stdout!r}\nerror {result.stderr!r}")


def long_lines(kovrel):
    # Lines far longer than any read buffer, with a line feed, a carriage return or the end of
    # input right after them, read both by the loop and by `input` in between.
    size = 300_017
    text = b"s = \"" + b"ab" * (size // 2) + b"\"\r\n"
    text += b't = input("")\n' + b" " + b"xy" * size + b"\n"
    text += b"print(len(s), len(t))\n" + b"u = [" + b"1," * size + b"2]\nprint(len(u))"
    result = subprocess.run([kovrel], input=text, capture_output=True, timeout=120, env={})
    check_status(result.returncode)
    expected = BANNER + b">>> >>> >>> " + f"{size // 2 * 2}\n{2 * size}\n>>> >>> {size + 1}\n>>> ".encode()
    if result.stdout != expected or result.stderr:
        raise SessionFailure(f"output {result.stdout[-300:]!r}\nerror {result.stderr[:300]!r}")


SESSIONS = {f.__name__: f for f in (terminal_editing, terminal_interrupt, piped_interrupt, deep_nesting,
                                    long_lines)}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in SESSIONS:
        sys.exit(f"usage: {sys.argv[0]} KOVREL {{{'|'.join(SESSIONS)}}}")
    try:
        SESSIONS[sys.argv[2]](sys.argv[1])
    except SessionFailure as failure:
        print(f"{sys.argv[2]}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"{sys.argv[2]}: ok")


if __name__ == "__main__":
    main()
