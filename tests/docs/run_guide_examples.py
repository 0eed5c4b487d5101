#!/usr/bin/env python3
"""Runs every example of the language guide through the real kovrel executable.

Usage: run_guide_examples.py KOVREL GUIDE.md

An example in the guide is a fenced block whose info string is `kovrel`, followed (blank
lines between are allowed) by an optional `input` block and then an `output` block:

    ```kovrel                 the script, run as `kovrel example.kv`
    ```kovrel repl            instead: the lines typed into the interactive loop
    ```kovrel command         instead: one command line starting with `kovrel`, run as
                              written (no shell; the words split as a shell would)
    ```input                  standard input of the script (default: none)
    ```output                 what the terminal shows: standard output and standard error
    ```output status=1        ... and the exit status, when it is not 0

Standard error goes to the same pipe as standard output, so the two interleave as on a
terminal (kovrel flushes its output before it writes an error line). The output block
always ends with a line feed; output that does not end with one is compared as if it did.
A `kovrel` block without an output block is an error: every example states its result.
Under the sanitizers, a sanitizer report fails an example, and AddressSanitizer's notice
about deep unwinding is left out before comparing, as the golden runner does.

An example followed by a picture, ![...](images/NAME.png), must be word for word the
script docs/images/NAME.kv that the picture was rendered from.

Exit status 0 when every example passes, 1 otherwise.
"""

import difflib
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "golden"))
from run_golden import ASAN_DEEP_UNWIND_NOTICE, SANITIZER_MARKERS  # noqa: E402

TIMEOUT_SECONDS = 60
FENCE = re.compile(r"^```(\S*)(.*)$")
PICTURE = re.compile(r"^!\[[^\]]*\]\((images/[^)]+)\.png\)\s*$")


class Block:
    def __init__(self, kind, options, text, line):
        self.kind = kind
        self.options = options
        self.text = text
        self.line = line


def read_blocks(lines):
    """Fenced blocks and picture lines in order of appearance, with their line numbers."""
    items = []
    i = 0
    while i < len(lines):
        line = lines[i]
        fence = FENCE.match(line)
        if fence:
            kind, options = fence.group(1), fence.group(2).split()
            start = i + 1
            i += 1
            while i < len(lines) and lines[i].rstrip() != "```":
                i += 1
            items.append(Block(kind, options, "".join(l + "\n" for l in lines[start:i]), start))
        else:
            picture = PICTURE.match(line)
            if picture:
                items.append(Block("picture", [], picture.group(1), i + 1))
            elif line.strip() and items and items[-1].kind != "text":
                items.append(Block("text", [], "", i + 1))
        i += 1
    return items


def examples(items):
    """(script block, input block or None, output block, picture or None, problems)."""
    found = []
    i = 0
    while i < len(items):
        block = items[i]
        if block.kind != "kovrel":
            i += 1
            continue
        j = i + 1
        stdin = None
        if j < len(items) and items[j].kind == "input":
            stdin = items[j]
            j += 1
        if j >= len(items) or items[j].kind != "output":
            found.append((block, stdin, None, None))
            i = j
            continue
        output = items[j]
        j += 1
        picture = None
        if j < len(items) and items[j].kind == "picture":
            picture = items[j]
            j += 1
        found.append((block, stdin, output, picture))
        i = j
    return found


def expected_status(output):
    for option in output.options:
        if option.startswith("status="):
            return int(option[len("status="):])
    return 0


def run(kovrel, block, stdin, workdir):
    if "repl" in block.options:
        command = [kovrel]
        feed = block.text.encode()
    elif "command" in block.options:
        words = shlex.split(block.text)
        if not words or words[0] != "kovrel":
            raise ValueError("a command example must start with `kovrel`")
        command = [kovrel] + words[1:]
        feed = stdin.text.encode() if stdin else b""
    else:
        script = Path(workdir) / "example.kv"
        script.write_text(block.text, encoding="utf-8")
        command = [kovrel, script.name]
        feed = stdin.text.encode() if stdin else b""
    return subprocess.run(command, input=feed, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          cwd=workdir, timeout=TIMEOUT_SECONDS)


def check(kovrel, guide, example, workdir):
    block, stdin, output, picture = example
    if output is None:
        return f"line {block.line}: a kovrel block without an output block after it"
    if picture is not None:
        source = guide.parent / (picture.text + ".kv")
        if not source.exists() or source.read_text(encoding="utf-8") != block.text:
            return (f"line {block.line}: the example differs from {source.name}, "
                    f"which its picture was rendered from")
    try:
        result = run(kovrel, block, stdin, workdir)
    except subprocess.TimeoutExpired:
        return f"line {block.line}: still running after {TIMEOUT_SECONDS} s"
    except ValueError as error:
        return f"line {block.line}: {error}"
    actual = ASAN_DEEP_UNWIND_NOTICE.sub(b"", result.stdout)
    if actual and not actual.endswith(b"\n"):
        actual += b"\n"
    problems = []
    if any(marker in actual for marker in SANITIZER_MARKERS):
        problems.append("a sanitizer report:\n" + actual.decode("utf-8", "backslashreplace"))
    if result.returncode != expected_status(output):
        problems.append(f"exit status {result.returncode}, expected {expected_status(output)}")
    if actual != output.text.encode():
        diff = difflib.unified_diff(output.text.splitlines(keepends=True),
                                    actual.decode("utf-8", "backslashreplace").splitlines(keepends=True),
                                    "guide", "kovrel")
        problems.append("output differs:\n" + "".join(diff))
    if problems:
        return f"line {block.line}: " + "\n".join(problems)
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    kovrel = os.path.abspath(sys.argv[1])
    guide = Path(sys.argv[2])
    found = examples(read_blocks(guide.read_text(encoding="utf-8").splitlines()))
    if not found:
        print(f"{guide}: no examples found", file=sys.stderr)
        return 1
    failures = []
    with tempfile.TemporaryDirectory(prefix="kovrel-guide-") as workdir:
        for example in found:
            problem = check(kovrel, guide, example, workdir)
            if problem:
                failures.append(problem)
    for problem in failures:
        print(f"{guide.name}: {problem}", file=sys.stderr)
    print(f"{len(found) - len(failures)} of {len(found)} guide examples pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
