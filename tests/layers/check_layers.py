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
src/drawing, which the built-ins draw with, does not include src/builtins either.

SDL's headers are included in src/drawing only, and only some of its headers include them:
those that are the SDL side of the drawing code (the table of SDL's entry points, SDL2_image's
table). The drawing .cpp files include those, and so may the .cpp files of tests and tools that
stand in for SDL or drive it; but no header outside src/drawing and no file of src outside
drawing reaches an SDL header, however deep its includes go (our own headers are followed,
whatever their folder). Every other drawing header that others include stays free of SDL,
naming SDL's types by forward declarations, so what includes the canvas reads none of SDL.

    check_layers.py [ROOT]                  # the repository by default; status 1 on a violation
    check_layers.py ROOT --expect FILE      # status 0 only when the violations are FILE's lines

Each violation is one line: "path: includes header" for an include that breaks the layers or
brings in SDL where it may not, "path: reaches SDL-header through a.h, b.h" for one that brings
SDL in through our own headers, and "path: included outside src/drawing, reaches ..." for a
drawing header that others include and that reaches SDL without being one of its SDL side.
"""

import argparse
import os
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


def is_header(path: Path) -> bool:
    return path.suffix in {".h", ".hpp"}


class IncludeGraph:
    """Our own files as the preprocessor would find them, and the SDL header each reaches."""

    def __init__(self, root: Path, files: list[Path]):
        self.root = root
        self.by_name: dict[str, list[Path]] = {}
        for path in files:
            self.by_name.setdefault(path.name, []).append(path)
        self.chains: dict[Path, list[str] | None] = {}

    def resolve(self, path: Path, header: str) -> Path | None:
        """The file `#include "header"` in `path` reads: beside it, under src/, or else the one
        file of the tree whose path ends so (the include folders the build adds)."""
        for base in (path.parent, self.root / "src"):
            candidate = Path(os.path.normpath(base / header))
            if candidate.is_file():
                return candidate
        suffix = "/" + header.lstrip("./")
        matches = [p for p in self.by_name.get(Path(header).name, []) if p.as_posix().endswith(suffix)]
        return matches[0] if len(matches) == 1 else None

    def sdl_chain(self, path: Path, through_own_only: bool = False) -> list[str] | None:
        """The includes leading from `path` to an SDL header, that header last; None when it
        reaches none. With `through_own_only` the file's own SDL includes are not counted."""
        if not through_own_only and path in self.chains:
            return self.chains[path]
        if not through_own_only:
            self.chains[path] = None  # an include cycle reaches nothing new
        found = None
        for header in includes(path):
            if SDL_HEADER.match(header):
                if through_own_only:
                    continue
                found = [header]
                break
            target = self.resolve(path, header)
            rest = self.sdl_chain(target) if target is not None else None
            if rest is not None:
                found = [header] + rest
                break
        if not through_own_only:
            self.chains[path] = found
        return found

    def includes_sdl(self, path: Path) -> bool:
        return any(SDL_HEADER.match(header) for header in includes(path))


def reaches(chain: list[str]) -> str:
    return f"reaches {chain[-1]} through {', '.join(chain[:-1])}"


def violations(root: Path) -> list[str]:
    found = []
    src = root / "src"
    drawing = src / "drawing"
    others = [p for name in OTHER_SOURCE_DIRS for p in sources(root / name)
              if "fixtures" not in p.relative_to(root).parts]  # inputs of checks like this one
    files = list(sources(src)) + others
    graph = IncludeGraph(root, files)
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
    for path in others:
        for header in includes(path):
            if SDL_HEADER.match(header):
                found.append(f"{path.relative_to(root).as_posix()}: includes {header}")

    # SDL through our own headers: never into a header outside src/drawing, nor into src
    # outside drawing.
    outside = [p for p in files if not p.is_relative_to(drawing)]
    for path in outside:
        if not (is_header(path) or path.is_relative_to(src)):
            continue  # a test's or tool's own .cpp may use the SDL side of drawing
        chain = graph.sdl_chain(path, through_own_only=True)
        if chain is not None:
            found.append(f"{path.relative_to(root).as_posix()}: {reaches(chain)}")
    # A drawing header others include reaches SDL only if it is one of the SDL side.
    included_outside = sorted({target for path in outside for header in includes(path)
                               if (target := graph.resolve(path, header)) is not None
                               and target.is_relative_to(drawing) and is_header(target)})
    for header_path in included_outside:
        chain = graph.sdl_chain(header_path)
        if chain is not None and not graph.includes_sdl(header_path):
            relative = header_path.relative_to(root).as_posix()
            found.append(f"{relative}: included outside src/drawing, {reaches(chain)}")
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
