#!/usr/bin/env python3
"""Checks that the source folders include one another only downwards.

The folders of src/ form layers, top to bottom:

    front end and loop     src/*.cpp, src/repl
    built-ins, drawing     src/builtins, src/drawing
    interpreter core       src/interpreter
    parser                 src/parser
    lexer                  src/lexer
    support                src/support

A file may include headers of its own folder and of the layers below it, never above;
src/drawing, which the built-ins draw with, does not include src/builtins either. SDL's
headers are included in src/drawing only: everything else, tests and tools included, reaches
SDL through the drawing headers.

    check_layers.py [ROOT]                  # the repository by default; status 1 on a violation
    check_layers.py ROOT --expect FILE      # status 0 only when the violations are FILE's lines

Each violation is one line "path: includes header".
"""

import argparse
import re
import sys
from pathlib import Path

ALLOWED = {
    "builtins": {"builtins", "drawing", "interpreter", "parser", "lexer", "support"},
    "drawing": {"drawing", "interpreter", "parser", "lexer", "support"},
    "interpreter": {"interpreter", "parser", "lexer", "support"},
    "parser": {"parser", "lexer", "support"},
    "lexer": {"lexer", "support"},
    "support": {"support"},
}
LAYERED_FOLDERS = set(ALLOWED) | {"repl"}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}
# Where sources live besides src/: they may include any layer, but not SDL's headers.
OTHER_SOURCE_DIRS = ("tests", "resources", "fuzz", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
SDL_HEADER = re.compile(r"^(SDL2/)?SDL[\w.]*\.h$")


def includes(path: Path) -> list[str]:
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def sources(folder: Path):
    if folder.is_dir():
        yield from sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def violations(root: Path) -> list[str]:
    found = []
    src = root / "src"
    for path in sources(src):
        relative = path.relative_to(root).as_posix()
        parts = path.relative_to(src).parts
        folder = parts[0] if len(parts) > 1 else None
        for header in includes(path):
            if SDL_HEADER.match(header) and folder != "drawing":
                found.append(f"{relative}: includes {header}")
                continue
            target = header.split("/")[0] if "/" in header else None
            if folder in ALLOWED and target in LAYERED_FOLDERS and target not in ALLOWED[folder]:
                found.append(f"{relative}: includes {header}")
    for name in OTHER_SOURCE_DIRS:
        for path in sources(root / name):
            if "fixtures" in path.relative_to(root).parts:
                continue  # inputs of checks like this one
            for header in includes(path):
                if SDL_HEADER.match(header):
                    found.append(f"{path.relative_to(root).as_posix()}: includes {header}")
    return found


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", type=Path, default=Path(__file__).resolve().parents[2])
    parser.add_argument("--expect", type=Path, help="the violations expected, one a line")
    args = parser.parse_args()
    found = violations(args.root)
    if args.expect is not None:
        expected = [line for line in args.expect.read_text(encoding="utf-8").splitlines() if line.strip()]
        if sorted(found) == sorted(expected):
            return 0
        print("expected:", *sorted(expected), sep="\n  ")
        print("found:", *sorted(found), sep="\n  ")
        return 1
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
