#!/usr/bin/env python3
"""Lints the manual page and checks it against the executable's help text.

Usage: check_man_page.py KOVREL PAGE.1

With mandoc installed the page must pass `mandoc -T lint` without a message; otherwise with
groff, `groff -ww -z -man` without a message. The page is then rendered as plain text, and
every line of `kovrel --help` below OPTIONS and ARGS (each option and its text) must appear
in it, word for word. Exit status 77 (skipped) when neither tool is installed.
"""

import re
import shutil
import subprocess
import sys

SKIPPED = 77


def lint_and_render(page):
    """(lint messages, page as plain text) with the first tool found, or None."""
    if shutil.which("mandoc"):
        lint = subprocess.run(["mandoc", "-T", "lint", "-W", "style", page],
                              capture_output=True, text=True)
        text = subprocess.run(["mandoc", "-T", "ascii", page], capture_output=True, text=True)
        return lint.stdout + lint.stderr, text.stdout
    if shutil.which("groff"):
        lint = subprocess.run(["groff", "-ww", "-z", "-man", page], capture_output=True, text=True)
        text = subprocess.run(["groff", "-man", "-T", "ascii", "-P", "-c", "-P", "-b", "-P", "-u",
                               page], capture_output=True, text=True)
        return lint.stdout + lint.stderr, text.stdout
    return None


def help_entries(kovrel):
    """The option and argument lines of the help text, split into (name, text)."""
    help_text = subprocess.run([kovrel, "--help"], capture_output=True, text=True,
                               check=True).stdout
    entries = []
    section = None
    for line in help_text.splitlines():
        if line and not line.startswith(" "):
            section = line
        elif line.strip() and section in ("OPTIONS:", "ARGS:"):
            name, text = re.split(r"\s{2,}", line.strip(), maxsplit=1)
            entries.append((name, text))
    return entries


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    kovrel, page = sys.argv[1], sys.argv[2]
    result = lint_and_render(page)
    if result is None:
        print("neither mandoc nor groff is installed: not checked")
        return SKIPPED
    messages, text = result
    failures = []
    if messages.strip():
        failures.append("the linter reports:\n" + messages)
    # Rendered text with backspace overstrikes removed and white space collapsed.
    plain = " ".join(re.sub(r".\x08", "", text).split())
    entries = help_entries(kovrel)
    if not entries:
        failures.append("no option lines found in `kovrel --help`")
    for name, help_line in entries:
        if name not in plain:
            failures.append(f"the page does not name {name!r}")
        if help_line not in plain:
            failures.append(f"the page does not say {help_line!r} (from --help, for {name})")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
