#!/usr/bin/env python3
"""Builds the Debian package, unpacks it into a scratch root and runs a script with the
binary it installed.

Usage: check_deb_package.py CPACK BUILD_DIR SCRATCH_DIR PACKAGE_FILE_NAME

Runs `cpack -G DEB` on the build directory's package configuration into SCRATCH_DIR, checks
the package's name, its declared dependencies and its files, unpacks it with `dpkg -x`, and
runs a script (text beyond ASCII, so ICU is loaded as installed) and `--version` with the
unpacked binary. Exit status 77 (skipped) when dpkg-deb, dpkg-shlibdeps or file is missing.
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SKIPPED = 77

# Loaded at run time (dlopen), so the computed dependencies cannot find them.
RUN_TIME_DEPENDENCIES = ["libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-image-2.0-0", "fonts-dejavu-core", "libicu",
                         "libedit2"]
EXPECTED_FILES = [
    "./usr/bin/kovrel",
    "./usr/share/man/man1/kovrel.1",
    "./usr/share/applications/kovrel.desktop",
    "./usr/share/icons/hicolor/48x48/apps/kovrel.png",
    "./usr/share/vim/vimfiles/syntax/kovrel.vim",
    "./usr/share/vim/vimfiles/ftdetect/kovrel.vim",
    "./usr/share/doc/kovrel/guide.md",
]
SCRIPT = 'let words = split("kovrel straße", " ")\nprint(upper(words[1]), len(words))\n'
SCRIPT_OUTPUT = "STRASSE\n2\n"


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    cpack, build_dir, scratch, package_name = sys.argv[1:]
    missing = [tool for tool in ("dpkg-deb", "dpkg-shlibdeps", "file") if not shutil.which(tool)]
    if missing:
        print("not installed: " + ", ".join(missing) + " (scripts/setup.sh installs them)")
        return SKIPPED

    scratch = Path(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    build = subprocess.run([cpack, "-G", "DEB", "--config", str(Path(build_dir) / "CPackConfig.cmake"),
                            "-B", str(scratch / "out")], capture_output=True, text=True)
    if build.returncode != 0:
        print("cpack failed:\n" + build.stdout + build.stderr, file=sys.stderr)
        return 1
    package = scratch / "out" / package_name
    if not package.exists():
        made = [p.name for p in (scratch / "out").glob("*.deb")]
        print(f"no {package_name}; cpack made {made}", file=sys.stderr)
        return 1

    failures = []
    depends = subprocess.run(["dpkg-deb", "-f", str(package), "Depends"], capture_output=True,
                             text=True, check=True).stdout
    declared = [d.strip().split()[0] for d in depends.split(",") if d.strip()]
    if "libc6" not in declared:
        failures.append(f"no computed dependency on libc6 in Depends: {depends.strip()}")
    for dependency in RUN_TIME_DEPENDENCIES:
        if not any(d.startswith(dependency) for d in declared):
            failures.append(f"{dependency} missing from Depends: {depends.strip()}")

    listing = subprocess.run(["dpkg-deb", "-c", str(package)], capture_output=True, text=True,
                             check=True).stdout
    paths = {line.split()[-1] for line in listing.splitlines() if line.strip()}
    for path in EXPECTED_FILES:
        if path not in paths:
            failures.append(f"{path} is not in the package")

    root = scratch / "root"
    subprocess.run(["dpkg", "-x", str(package), str(root)], check=True)
    kovrel = root / "usr" / "bin" / "kovrel"
    with tempfile.TemporaryDirectory(prefix="kovrel-deb-") as workdir:
        script = Path(workdir) / "check.kv"
        script.write_text(SCRIPT, encoding="utf-8")
        run = subprocess.run([str(kovrel), str(script)], capture_output=True, text=True,
                             timeout=60)
        if (run.returncode, run.stdout, run.stderr) != (0, SCRIPT_OUTPUT, ""):
            failures.append(f"the installed kovrel ran the script with status {run.returncode}, "
                            f"output {run.stdout!r}, errors {run.stderr!r}")
    version = subprocess.run([str(kovrel), "--version"], capture_output=True, text=True, timeout=60)
    expected_version = package_name.split("_")[1]
    if version.stdout != f"Kovrel version {expected_version}\n":
        failures.append(f"the installed kovrel says {version.stdout!r}")

    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
