#!/usr/bin/env python3
"""Runs golden script cases through the real kovrel executable.

Usage: run_golden.py KOVREL CASE_OR_DIR...

A case is <feature>/<name>.kv (run as `kovrel <name>.kv` from the case's directory) or
<feature>/<name>.repl (its content is standard input of `kovrel` started with no arguments, or
with those of its .args file).
Files beside it, all optional:
  <name>.in         standard input of a .kv case (default: empty)
  <name>.args       the command-line arguments, one per line, a line `%s` standing for the
                    script's file name (default: just the script's file name; for a .repl
                    case, no arguments)
  <name>.out        expected standard output (default: empty), for a case whose script
                    has no expect comments (below)
  <name>.err        expected standard error (default: empty)
  <name>.err.regex  instead of .err: a Python regular expression that must fullmatch
                    standard error; the file's text is the pattern as it is, final line
                    feed included
  <name>.status     expected exit status (default: 0)
Output is compared byte for byte. A directory argument runs every case beneath it, except
scripts under a folder named fixtures (inputs of other cases).

Expect comments. A .kv case may instead write its expected standard output inside the
script, next to the statements that print it. Every script line holding `# expect:` is
one line of expected output, in file order; the first occurrence on a line counts, wherever
it stands (inside a string literal too):
- `# expect: TEXT` expects the line TEXT: everything after the one space that follows the
  colon, up to the end of the script's line, bytes as they are (trailing spaces included);
- `# expect:` ending the script's line expects an empty line.
A statement printing several lines, or a loop, gets one comment per line, the later ones
on comment-only lines right below the first (or all of them right below the loop). The expected output is these lines, each ended by a line
feed. Output without a final line feed, or awkward to write in a script (trailing spaces,
bytes that are not UTF-8, very long lines), stays in a .out file. A case with both expect
comments and a .out file is itself wrong and fails, and so does a comment that resembles the
marker without being it (`#expect:`, `# Expect:`, `# expect:3`), which would otherwise drop
an expectation silently. .repl cases always use a .out file: the interactive loop's prompts
share standard output with what the entries print.

Exit status 0 when every case passes, 1 otherwise.
"""

import difflib
import os
import re
import signal
import subprocess
import sys
from pathlib import Path

TIMEOUT_SECONDS = float(os.environ.get("KOVREL_GOLDEN_TIMEOUT", "60"))

# A sanitizer report fails a case even when its expectations would let it through
# (a loose .err.regex, or an expected status that happens to equal the sanitizer's).
SANITIZER_MARKERS = (
    b"ERROR: AddressSanitizer",
    b"ERROR: LeakSanitizer",
    b"runtime error:",
    b"UndefinedBehaviorSanitizer",
)


# AddressSanitizer's notice that it leaves stack cleanup to the program when a fatal error
# unwinds more than 64 MiB of stack (the program unpoisons that stack itself). It is not a
# report, so it is taken out of standard error before comparing.
ASAN_DEEP_UNWIND_NOTICE = re.compile(
    rb"==\d+==WARNING: ASan is ignoring requested __asan_handle_no_return: [^\n]*\n"
    rb"False positive error reports may follow\n"
    rb"For details see https://github.com/google/sanitizers/issues/189\n")


def read_optional(path: Path, default: bytes = b"") -> bytes:
    return path.read_bytes() if path.exists() else default


def as_text(data: bytes) -> str:
    return data.decode("utf-8", errors="backslashreplace")


def unified_diff(label: str, expected: bytes, actual: bytes) -> str:
    def lines(data: bytes):
        text = as_text(data)
        result = text.splitlines(keepends=True)
        if result and not result[-1].endswith("\n"):
            result[-1] += "\n\\ No newline at end of output\n"
        return result

    diff = difflib.unified_diff(lines(expected), lines(actual),
                                fromfile=f"expected {label}", tofile=f"actual {label}")
    return "".join(diff)


def describe_status(status: int) -> str:
    if status < 0:
        try:
            name = signal.Signals(-status).name
        except ValueError:
            name = f"signal {-status}"
        return f"killed by {name}"
    return str(status)


EXPECT_MARKER = b"# expect:"
# Anything that looks like the marker: case and spacing variants are caught so that a
# misspelt expectation fails the case instead of vanishing from it.
EXPECT_LOOKALIKE = re.compile(rb"#[ \t]*expect[ \t]*:", re.IGNORECASE)


def expect_comments(script: bytes) -> tuple[bytes | None, list[str]]:
    """The standard output that a script's expect comments describe (None when it has none),
    and the problems found in those comments."""
    expected = []
    problems = []
    for number, line in enumerate(script.split(b"\n"), start=1):
        for match in EXPECT_LOOKALIKE.finditer(line):
            rest = line[match.end():]
            if match.group() != EXPECT_MARKER or not (rest == b"" or rest.startswith(b" ")):
                problems.append(f"line {number}: malformed expect comment "
                                f"{as_text(line[match.start():])!r}; write "
                                f"'# expect: TEXT', or '# expect:' for an empty line")
                continue
            expected.append(rest[1:] + b"\n")
            break  # the expected text runs to the end of the line, marker lookalikes included
    if not expected and not problems:
        return None, []
    return b"".join(expected), problems


def command_for(kovrel: str, case: Path) -> tuple[list[str], bytes]:
    """The command line and standard input of one case."""
    stem = case.with_suffix("")
    args_file = stem.with_suffix(".args")
    if case.suffix == ".repl":
        options = args_file.read_text(encoding="utf-8").splitlines() if args_file.exists() else []
        return [kovrel, *options], case.read_bytes()
    if args_file.exists():
        lines = args_file.read_text(encoding="utf-8").split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        args = [case.name if line == "%s" else line for line in lines]
    else:
        args = [case.name]
    return [kovrel, *args], read_optional(stem.with_suffix(".in"))


def run_case(kovrel: str, case: Path) -> list[str]:
    """Runs one case; returns the list of failure reports (empty when it passes)."""
    stem = case.with_suffix("")
    out_file = stem.with_suffix(".out")
    expected_out = None
    if case.suffix == ".kv":
        expected_out, problems = expect_comments(case.read_bytes())
        if expected_out is not None and out_file.exists():
            problems.append(f"has both expect comments and {out_file.name}; "
                            f"write the expected output in one place only")
        if problems:
            return ["the case's expectations are wrong:\n" + "\n".join(problems)]
    if expected_out is None:
        expected_out = read_optional(out_file)

    command, stdin = command_for(kovrel, case)
    # A session of its own, so that a hang is ended together with anything it started.
    with subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, cwd=case.parent,
                          start_new_session=True) as proc:
        try:
            stdout, stderr = proc.communicate(stdin, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return [f"timed out after {TIMEOUT_SECONDS:g} s: {' '.join(command)}"]
    stderr = ASAN_DEEP_UNWIND_NOTICE.sub(b"", stderr)
    proc = subprocess.CompletedProcess(command, proc.returncode, stdout, stderr)

    failures = []
    if proc.stdout != expected_out:
        failures.append("standard output differs:\n"
                        + unified_diff("stdout", expected_out, proc.stdout))

    regex_file = Path(str(stem) + ".err.regex")
    if regex_file.exists():
        pattern = regex_file.read_text(encoding="utf-8")
        if re.fullmatch(pattern, as_text(proc.stderr)) is None:
            failures.append(f"standard error does not match {regex_file.name}:\n"
                            f"--- pattern\n{pattern}\n--- actual\n{as_text(proc.stderr)}")
    else:
        expected_err = read_optional(stem.with_suffix(".err"))
        if proc.stderr != expected_err:
            failures.append("standard error differs:\n"
                            + unified_diff("stderr", expected_err, proc.stderr))

    if any(marker in proc.stderr for marker in SANITIZER_MARKERS):
        failures.append("sanitizer report on standard error:\n" + as_text(proc.stderr))

    expected_status = int(read_optional(stem.with_suffix(".status"), b"0").strip() or b"0")
    if proc.returncode != expected_status:
        failures.append(f"exit status: expected {expected_status}, "
                        f"got {describe_status(proc.returncode)}")
    return failures


def collect_cases(paths: list[str]) -> list[Path]:
    cases = []
    for arg in paths:
        # Not resolved: a case may be a link to another script, with sidecar files of its own.
        path = Path(arg).absolute()
        if path.is_dir():
            cases.extend(sorted(p for p in path.rglob("*")
                                if p.suffix in (".kv", ".repl") and "fixtures" not in p.parts))
        else:
            cases.append(path)
    return cases


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    kovrel = str(Path(sys.argv[1]).resolve())
    cases = collect_cases(sys.argv[2:])
    failed = 0
    for case in cases:
        if not case.exists():
            print(f"FAIL {case}: no such case")
            failed += 1
            continue
        failures = run_case(kovrel, case)
        if failures:
            failed += 1
            print(f"FAIL {case}")
            for report in failures:
                print(report.rstrip("\n"))
        elif len(cases) > 1:
            print(f"ok   {case}")
    if len(cases) > 1:
        print(f"{len(cases) - failed} of {len(cases)} cases passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
