#!/usr/bin/env python3
"""Resource limits through the real executable: deep nesting, deep recursion, memory, and a
Unicode library that cannot be loaded.

Usage: limits.py KOVREL CASE [--sanitized]

Every limit ends a script with exactly one line "Error: ..." on standard error and exit
status 1, and abandons only the current entry of the interactive loop. The scripts are
generated (a 10,000-level expression is too big to keep as a file). Memory cases run under an
address-space limit, so that allocation fails after a few hundred megabytes instead of after
the machine's memory; AddressSanitizer cannot run under such a limit, so with --sanitized
they are skipped (exit status 77, which ctest reports as skipped).
"""

import os
import re
import resource
import subprocess
import sys
import tempfile

TIMEOUT = 300
SKIPPED = 77
# Room for the interpreter's 1 GiB stack reservation, the libraries, and a few hundred
# megabytes of heap.
ADDRESS_SPACE_LIMIT = 1600 * 1024 * 1024
BANNER = "Welcome to Kovrel Interactive REPL!\nType 'exit' to quit.\n\n"

NESTING_LIMIT = 100_000  # the depth the README promises
RECURSION_OK = 100_000

NESTING_ERROR = "Error: maximum nesting depth exceeded\n"
RECURSION_ERROR = "Error: maximum recursion depth exceeded\n"
MEMORY_ERROR = "Error: out of memory\n"


# AddressSanitizer's note when an exception unwinds a stack deeper than it can clean up
# after; it is the sanitizer talking, not kovrel.
ASAN_DEEP_UNWIND_NOTE = re.compile(
    r"==\d+==WARNING: ASan is ignoring requested __asan_handle_no_return[^\n]*\n"
    r"False positive error reports may follow\n"
    r"For details see [^\n]*\n")
sanitized = False


class Failure(Exception):
    pass


def nested(depth):
    """Scripts whose deepest point is exactly `depth` levels of one construct (and nothing
    else adds a level there), each printing a value that shows the whole tree was built and
    evaluated. A level is a block, a pair of brackets, a prefix operator or a chain link."""
    d = depth
    return {
        "parentheses": ("x = " + "(" * d + "7" + ")" * d + "\nprint(x)\n", "7\n"),
        "brackets": ("x = " + "[" * d + "]" * d + "\nprint(len(x))\n", "1\n"),
        "dictionaries": ("x = " + "{a: " * d + "5" + "}" * d + "\nprint(typeof(x))\n", "dict\n"),
        "call arguments": ("def f(x) { return x }\nx = " + "f(" * d + "3" + ")" * d + "\nprint(x)\n", "3\n"),
        "minus signs": ("x = " + "-" * d + "7\nprint(x)\n", "7\n" if d % 2 == 0 else "-7\n"),
        "not": ("x = " + "not " * d + "true\nprint(x)\n", "true\n" if d % 2 == 0 else "false\n"),
        "operator chain": ("x = 0" + " + 1" * d + "\nprint(x)\n", f"{d}\n"),
        "index chain": ("a = [1]\nx = a" + "[0]" * d + "\nprint(x)\n", "null\n"),
        "member chain": ("a = {b: 1}\nx = a" + ".b" * d + "\nprint(x)\n", "null\n"),
        "if blocks": ("if true { " * d + "x = 1 " + "}" * d + "\nprint(x)\n", "1\n"),
        "while bodies": ("n = 0\n" + "while n < 1 { " * d + "n = 1 " + "}" * d + "\nprint(n)\n", "1\n"),
        "for bodies": ("for i in 0..1 { " * d + "x = i " + "}" * d + "\nprint(x)\n", "0\n"),
        "match arms": ("v = 0\n" + "match v { _ => { " * d + "v = 1 " + "} }" * d + "\nprint(v)\n", "1\n"),
        "try bodies": ("try { " * d + "x = 1 " + "} catch e { }" * d + "\nprint(x)\n", "1\n"),
        "function bodies": ("def f() { " * d + "}" * d + "\nprint(1)\n", "1\n"),
    }


def run(kovrel, script, stdin="", limit_memory=False, env=None):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "case.kv")
        with open(path, "w") as f:
            f.write(script)
        return execute([kovrel, path], stdin, limit_memory, env)


def execute(command, stdin, limit_memory, env=None):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT))
    try:
        result = subprocess.run(command, input=stdin.encode(), capture_output=True, env=env or {},
                                timeout=TIMEOUT, preexec_fn=limit if limit_memory else None)
    except subprocess.TimeoutExpired:
        raise Failure(f"no end within {TIMEOUT}s")
    return result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace"), result.returncode


def expect(what, got, wanted):
    if got != wanted:
        shown = lambda t: repr(t if len(t) < 300 else t[:150] + " ... " + t[-150:])
        raise Failure(f"{what}: got {shown(got)}, wanted {shown(wanted)}")


def expect_run(label, result, out, err, status):
    got_out, got_err, got_status = result
    if sanitized:
        got_err = ASAN_DEEP_UNWIND_NOTE.sub("", got_err)
    expect(f"{label}: standard error", got_err, err)
    expect(f"{label}: standard output", got_out, out)
    expect(f"{label}: exit status", got_status, status)


def nesting_within_limit(kovrel, sanitized):
    """The documented depth itself parses and runs, for every construct; so does an else-if
    chain of the same length, which follows rather than nests."""
    for label, (script, out) in nested(NESTING_LIMIT).items():
        expect_run(label, run(kovrel, script), out, "", 0)
    d = NESTING_LIMIT
    chain = ("a = " + str(d - 1) + "\nif a == 0 { print(0) }"
             + "".join(f" else if a == {i} {{ print({i}) }}" for i in range(1, d)) + "\n")
    expect_run("else-if chain", run(kovrel, chain), f"{d - 1}\n", "", 0)


def nesting_beyond_limit(kovrel, sanitized):
    """One level more fails before anything runs, for every construct."""
    for label, (script, _) in nested(NESTING_LIMIT + 1).items():
        expect_run(label, run(kovrel, "print(1)\n" + script), "", NESTING_ERROR, 1)


RECURSION_SCRIPTS = {
    "return chain": "def f(n) { return f(n + 1) }\n",
    "argument of a call": "def f(n) { return g(f(n + 1)) }\ndef g(x) { return x }\n",
    "argument of a built-in": "def f(n) { return len([f(n + 1)]) }\n",
    "statement in a loop": "def f(n) { while true { f(n + 1) } }\n",
    "mutual": "def f(n) { return g(n) }\ndef g(n) { return f(n + 1) }\n",
    "operand": "def f(n) { return 1 + f(n + 1) }\n",
}


def recursion_within_limit(kovrel, sanitized):
    script = ("def down(n) {\n  if n == 0 { return 0 }\n  return down(n - 1) + 1\n}\n"
              f"print(down({RECURSION_OK}))\n")
    expect_run("plain", run(kovrel, script), f"{RECURSION_OK}\n", "", 0)


def recursion_runaway(kovrel, sanitized):
    variants = list(RECURSION_SCRIPTS.items())
    if sanitized:
        variants = variants[:3]  # each takes minutes under the sanitizers
    for label, definitions in variants:
        script = definitions + 'print("before")\nf(0)\nprint("after")\n'
        expect_run(label, run(kovrel, script), "before\n", RECURSION_ERROR, 1)


MEMORY_SCRIPTS = {
    "huge range": "r = 0..1000000000000\nprint(len(r))\n",
    "string doubling": 's = "ab"\nwhile true { s = s + s }\n',
    "push loop": "a = []\nwhile true { a = push(a, [1, 2, 3]) }\n",
    "growing dictionary": 'd = {}\ni = 0\nwhile true { d = {k: concat("key", i), v: d, w: i}\n i += 1 }\n',
    "concat of doubles": 's = "abc"\nwhile true { s = concat(s, s, s) }\n',
    "split into characters": 's = "abcd"\nwhile true { s = s + s\n parts = split(s, "") }\n',
}


def memory(kovrel, sanitized):
    if sanitized:
        return SKIPPED
    for label, script in MEMORY_SCRIPTS.items():
        expect_run(label, run(kovrel, 'print("before")\n' + script + 'print("after")\n', limit_memory=True),
                   "before\n", MEMORY_ERROR, 1)


def address_space_limit(kovrel, sanitized):
    """Under `prlimit --as` small enough that the full-size stack cannot be mapped, the
    interpreter still gets a stack (half the room left) with the nesting limit scaled to it:
    a fifth of the documented depth runs, nesting past the documented depth and runaway
    recursion end with their usual lines, memory runs out with "Error: out of memory". With
    too little room for any stack, one "Error: " line and nothing runs."""
    if sanitized:
        return SKIPPED
    one_gib = ["prlimit", f"--as={1 << 30}", kovrel]
    fifth = NESTING_LIMIT // 5
    checks = [
        ("nesting a fifth of the limit", nested(fifth)["parentheses"][0], nested(fifth)["parentheses"][1], "", 0),
        ("nesting past the limit", nested(NESTING_LIMIT + 1)["if blocks"][0], "", NESTING_ERROR, 1),
        ("recursion", "def down(n) {\n  if n == 0 { return 0 }\n  return down(n - 1) + 1\n}\n"
                      f"print(down({fifth}))\n", f"{fifth}\n", "", 0),
        ("runaway recursion", RECURSION_SCRIPTS["operand"] + "f(0)\n", "", RECURSION_ERROR, 1),
        ("memory", MEMORY_SCRIPTS["string doubling"], "", MEMORY_ERROR, 1),
    ]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "case.kv")
        for label, script, out, err, status in checks:
            with open(path, "w") as f:
                f.write(script)
            expect_run(f"1 GiB: {label}", execute(one_gib + [path], "", False), out, err, status)
        with open(path, "w") as f:
            f.write('print("never")\n')
        got_out, got_err, got_status = execute(["prlimit", f"--as={28 << 20}", kovrel, path], "", False)
        expect("28 MiB: standard output", got_out, "")
        expect("28 MiB: exit status", got_status, 1)
        if not re.fullmatch(r"Error: cannot reserve the interpreter's stack: [^\n]*\n", got_err):
            raise Failure(f"28 MiB: standard error: got {got_err!r}")


def unicode_library_missing(kovrel, sanitized):
    """ICU is loaded on the first text beyond ASCII that needs it; when it cannot be (here a
    broken copy shadows it), that run ends with one "Error: " line and status 1, and runs that
    need no ICU are unaffected."""
    cache = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout
    names = set(re.findall(r"\b(libicuuc\.so\.\d+)\s", cache))
    if not names:
        raise Failure("no libicuuc.so.N found to shadow")
    with tempfile.TemporaryDirectory() as broken:
        for name in names:
            with open(os.path.join(broken, name), "w") as f:
                f.write("not a library\n")
        env = {"LD_LIBRARY_PATH": broken}
        for label, script, out in (("upper", 'print("before")\nprint(upper("é"))\nprint("after")\n', "before\n"),
                                   ("identifier", 'print("never")\nlet café = 1\n', "")):
            got_out, got_err, got_status = run(kovrel, script, env=env)
            expect(f"{label}: standard output", got_out, out)
            expect(f"{label}: exit status", got_status, 1)
            if not re.fullmatch(r"Error: cannot load libicuuc\.so\.\d+ \(Unicode text beyond ASCII needs it\): [^\n]*\n",
                                got_err):
                raise Failure(f"{label}: standard error: got {got_err!r}")
        expect_run("ASCII only", run(kovrel, 'print(upper("abc"))\n', env=env), "ABC\n", "", 0)


def repl_after_limits(kovrel, sanitized):
    """Three overflows in a row leave the loop usable, and variables keep the last value
    they were given, also those that were being updated in place when memory ran out."""
    entries = ["x = 41", "def f(n) { return f(n + 1) }"] + ["f(0)"] * 3
    expected_err = RECURSION_ERROR * 3
    checks = "x"
    if not sanitized:
        entries += ['s = "ab"', "while true { s = s + s }",
                    't = "ab"', "while true { t += t }",
                    "a = []", "while true { a = push(a, 0) }"]
        expected_err += MEMORY_ERROR * 3
        checks += ", len(s) > 1000, len(t) > 1000, len(a) > 1000"
    entries += ["x = x + 1", f"print({checks})"]
    expected_out = "42\n" + ("true\n" * 3 if not sanitized else "")
    result = execute([kovrel], "\n".join(entries) + "\n", limit_memory=not sanitized)
    expect_run("interactive loop", result, BANNER + ">>> " * len(entries) + expected_out + ">>> ",
               expected_err, 0)


CASES = {f.__name__: f for f in (nesting_within_limit, nesting_beyond_limit, recursion_within_limit,
                                 unicode_library_missing, address_space_limit,
                                 recursion_runaway, memory, repl_after_limits)}


def main():
    global sanitized
    args = sys.argv[1:]
    sanitized = "--sanitized" in args
    args = [a for a in args if a != "--sanitized"]
    if len(args) != 2 or args[1] not in CASES:
        sys.exit(f"usage: {sys.argv[0]} KOVREL {{{'|'.join(CASES)}}} [--sanitized]")
    try:
        status = CASES[args[1]](args[0], sanitized)
    except Failure as failure:
        print(f"{args[1]}: {failure}", file=sys.stderr)
        sys.exit(1)
    if status == SKIPPED:
        print(f"{args[1]}: skipped under the sanitizers")
        sys.exit(SKIPPED)
    print(f"{args[1]}: ok")


if __name__ == "__main__":
    main()
