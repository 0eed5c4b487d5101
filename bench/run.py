#!/usr/bin/env python3
"""Cross-language benchmark suite: Kovrel against CPython and Lua 5.4.

Every program in bench/programs exists three times (<name>.kv, <name>.py, <name>.lua) and
prints the same result. This script first runs each version once and checks that the three
outputs agree, then times them: N rounds, and within a round every program's three versions
one after another in a rotating order, so that a change in machine load hits all three
alike. It prints a table of medians, the ratios kovrel/python and kovrel/lua with their
geometric means, and the peak resident memory of each process (from wait4's rusage), and
writes the table to bench/RESULTS.md.

    python3 bench/run.py                    # every program, 5 rounds, build/kovrel
    python3 bench/run.py fib mandelbrot     # some programs
    python3 bench/run.py --rounds 3 --measure cpu --kovrel build-x/kovrel
    python3 bench/run.py --check-only       # only check that the outputs agree
"""

import argparse
import datetime
import math
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

BENCH_DIR = Path(__file__).resolve().parent
PROGRAMS_DIR = BENCH_DIR / "programs"
REPO_DIR = BENCH_DIR.parent
LANGUAGES = ("kovrel", "python", "lua")
EXTENSIONS = {"kovrel": ".kv", "python": ".py", "lua": ".lua"}


def default_python() -> str:
    # Debian's own interpreter, not a version-manager shim (a shim's start-up would be timed).
    return "/usr/bin/python3" if Path("/usr/bin/python3").exists() else "python3"


def clean_environment() -> dict:
    """The environment of every timed process: nothing that changes an interpreter's
    behaviour (PYTHONUNBUFFERED alone makes print-heavy Python several times slower)."""
    return {key: value for key, value in os.environ.items()
            if not key.startswith(("PYTHON", "LUA_"))}


class Measurement:
    def __init__(self, wall: float, cpu: float, peak_kib: int, status: int, timed_out: bool):
        self.wall = wall
        self.cpu = cpu
        self.peak_kib = peak_kib
        self.status = status
        self.timed_out = timed_out


def gnu_time() -> str | None:
    """GNU time, if installed: the launcher that reports a child's own peak memory."""
    path = shutil.which("time") or ("/usr/bin/time" if Path("/usr/bin/time").exists() else None)
    if path is None:
        return None
    proc = subprocess.run([path, "--version"], capture_output=True)
    return path if b"GNU" in proc.stdout + proc.stderr else None


def run_measured(command: list[str], env: dict, timeout: float, cwd: Path,
                 launcher: str | None) -> Measurement:
    """Runs a command with standard output to /dev/null; wall and CPU time, peak RSS.

    A child's peak RSS starts at its parent's RSS at fork (Linux carries it over exec), and
    this script holds every captured output. So the program is started by a small launcher
    (GNU time) that forks it and reports the program's own peak from its wait4 rusage. CPU
    time comes from our own wait4, which includes what the launcher waited for."""
    peak_file = None
    if launcher is not None:
        peak_file = Path(cwd) / f".peak-{os.getpid()}"
        command = [launcher, "-f", "%M", "-o", str(peak_file), *command]
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=null,
                                stderr=subprocess.DEVNULL, env=env, cwd=cwd,
                                start_new_session=True)
    timed_out = threading.Event()

    def kill():
        timed_out.set()
        os.killpg(proc.pid, signal.SIGKILL)

    timer = threading.Timer(timeout, kill)
    timer.start()
    try:
        _, status, usage = os.wait4(proc.pid, 0)
    finally:
        timer.cancel()
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    peak_kib = usage.ru_maxrss
    if peak_file is not None:
        try:
            # GNU time writes a "Command exited with non-zero status" line first on failure.
            peak_kib = int(peak_file.read_text().split()[-1])
        except (OSError, ValueError, IndexError):
            peak_kib = 0
        finally:
            peak_file.unlink(missing_ok=True)
    return Measurement(wall, usage.ru_utime + usage.ru_stime, peak_kib,
                       proc.returncode, timed_out.is_set())


def command_for(language: str, program: str, tools: dict) -> list[str]:
    path = str(PROGRAMS_DIR / (program + EXTENSIONS[language]))
    return [tools[language], path]


def check_outputs(programs: list[str], languages: list[str], tools: dict, env: dict,
                  timeout: float) -> list[str]:
    """Runs every version once; returns the programs whose versions agree."""
    agreed = []
    for program in programs:
        outputs = {}
        problems = []
        for language in languages:
            command = command_for(language, program, tools)
            try:
                proc = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                      env=env, cwd=PROGRAMS_DIR, timeout=timeout)
            except subprocess.TimeoutExpired:
                problems.append(f"{language} timed out after {timeout:g} s")
                continue
            if proc.returncode != 0 or proc.stderr:
                problems.append(f"{language} exited with {proc.returncode}: "
                                f"{proc.stderr.decode(errors='replace').strip()[:300]}")
            outputs[language] = proc.stdout
        distinct = set(outputs.values())
        if len(distinct) > 1:
            shown = ", ".join(f"{language}: {summarise(out)}" for language, out in outputs.items())
            problems.append(f"outputs differ ({shown})")
        if problems:
            print(f"{program}: " + "; ".join(problems), file=sys.stderr)
        else:
            agreed.append(program)
            print(f"{program}: outputs agree ({summarise(next(iter(distinct), b''))})",
                  file=sys.stderr)
    return agreed


def summarise(output: bytes) -> str:
    lines = output.decode(errors="replace").splitlines()
    text = " | ".join(lines[:4])
    if len(lines) > 4:
        text += f" | ... ({len(lines)} lines)"
    return text


def geometric_mean(values: list[float]) -> float:
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def format_seconds(value) -> str:
    return "-" if value is None else f"{value:.3f}"


def format_ratio(value) -> str:
    return "-" if value is None or math.isnan(value) else f"{value:.2f}"


def build_table(programs, languages, results, measure) -> str:
    """results[program][language] = list of Measurement."""
    header = ["program"] + [f"{language} (s)" for language in languages]
    others = [language for language in languages if language != "kovrel"]
    has_kovrel = "kovrel" in languages
    if has_kovrel:
        header += [f"kovrel/{language}" for language in others]
    header += [f"peak MiB {language}" for language in languages]
    rows = []
    ratios = {language: [] for language in others}
    for program in programs:
        medians = {}
        peaks = {}
        for language in languages:
            runs = results[program][language]
            if not runs or any(run.timed_out or run.status != 0 for run in runs):
                medians[language] = None
            else:
                medians[language] = statistics.median(getattr(run, measure) for run in runs)
            peaks[language] = max((run.peak_kib for run in runs), default=None)
        row = [program] + [format_seconds(medians[language]) for language in languages]
        if has_kovrel:
            for language in others:
                ratio = None
                if medians["kovrel"] and medians[language]:
                    ratio = medians["kovrel"] / medians[language]
                    if program != "startup":
                        ratios[language].append(ratio)
                row.append(format_ratio(ratio))
        row += ["-" if peaks[language] is None else f"{peaks[language] / 1024:.1f}"
                for language in languages]
        rows.append(row)
    if has_kovrel:
        footer = ["geometric mean (all but startup)"] + [""] * len(languages)
        footer += [format_ratio(geometric_mean(ratios[language])) for language in others]
        footer += [""] * len(languages)
        rows.append(footer)
    lines = ["| " + " | ".join(header) + " |",
             "|" + "|".join(["---"] + ["---:"] * (len(header) - 1)) + "|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def version_of(command: list[str]) -> str:
    try:
        proc = subprocess.run(command, capture_output=True, timeout=10)
        return (proc.stdout or proc.stderr).decode(errors="replace").strip().splitlines()[0]
    except (OSError, subprocess.TimeoutExpired, IndexError):
        return "unknown"


def machine_description() -> str:
    model = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical CPUs, {platform.system()} {platform.release()}"


def write_results(path: Path, table: str, args, tools: dict, languages) -> None:
    what = {"wall": "wall-clock time", "cpu": "CPU time (user + system)"}[args.measure]
    load = os.getloadavg()[0]
    kovrel_path = os.path.relpath(tools["kovrel"], REPO_DIR)
    commit = version_of(["git", "-C", str(REPO_DIR), "rev-parse", "--short", "HEAD"])
    versions = [f"- kovrel: `{version_of([tools['kovrel'], '--version'])}` ({kovrel_path}, "
                f"work tree at commit {commit})"
                if "kovrel" in languages else "- kovrel: not run",
                f"- python: `{version_of([tools['python'], '--version'])}` ({tools['python']})",
                f"- lua: `{version_of([tools['lua'], '-v'])}` ({tools['lua']})"]
    command = " ".join(["python3 bench/run.py", *args.argv])
    text = f"""# Benchmark results

Produced by `{command}` on
{datetime.date.today().isoformat()}: {args.rounds} interleaved rounds, medians of {what} in
seconds; peak MiB is the largest resident set size of the process over the rounds (wait4
rusage). Standard output goes to /dev/null. Ratios below 1 mean kovrel is faster. The
geometric means leave out `startup`, which measures process start only.

Machine: {machine_description()}; load average {load:.1f} when the run ended{
    " (CPU time is the steadier figure on a shared machine)" if args.measure == "cpu" else ""}.
{chr(10).join(versions)}

Sources are in `bench/programs/` (one `.kv`, `.py` and `.lua` per program, printing the same
result). Two Lua versions depart from the literal shape of the others, for Lua's idiom: long
strings are built through a buffer table (repeated `..` on a growing string is quadratic in
Lua), and `print_lines` writes with `io.write` (Lua's `print` flushes after every line).

{table}
"""
    path.write_text(text)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs", nargs="*", help="program names (default: all)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--kovrel", default=str(REPO_DIR / "build" / "kovrel"))
    parser.add_argument("--python", default=default_python())
    parser.add_argument("--lua", default="lua5.4")
    parser.add_argument("--measure", choices=("wall", "cpu"), default="wall",
                        help="what the medians and ratios are taken of (default: wall)")
    parser.add_argument("--timeout", type=float, default=120.0,
                        help="seconds before one run is killed and counted as failed")
    parser.add_argument("--check-only", action="store_true",
                        help="only check that the versions print the same output")
    parser.add_argument("--no-kovrel", action="store_true",
                        help="leave kovrel out (Python and Lua only)")
    parser.add_argument("--results", default=str(BENCH_DIR / "RESULTS.md"),
                        help="where to write the table ('-' for nowhere)")
    args = parser.parse_args()
    args.argv = sys.argv[1:]

    tools = {"kovrel": str(Path(args.kovrel).resolve()), "python": args.python,
             "lua": args.lua}
    languages = [language for language in LANGUAGES
                 if not (language == "kovrel" and args.no_kovrel)]
    for language in languages:
        if shutil.which(tools[language]) is None:
            print(f"error: {language} not found at {tools[language]}"
                  + (" (build it with scripts/setup.sh, or pass --no-kovrel)"
                     if language == "kovrel" else ""), file=sys.stderr)
            return 1

    available = sorted(path.stem for path in PROGRAMS_DIR.glob("*.kv"))
    programs = args.programs or available
    unknown = [program for program in programs if program not in available]
    if unknown:
        print(f"error: unknown programs: {', '.join(unknown)}", file=sys.stderr)
        return 1

    env = clean_environment()
    agreed = check_outputs(programs, languages, tools, env, args.timeout)
    if args.check_only:
        return 0 if len(agreed) == len(programs) else 1

    launcher = gnu_time()
    if launcher is None:
        print("warning: GNU time (package `time`) is missing; peak memory figures include "
              "this script's own", file=sys.stderr)
    results = {program: {language: [] for language in languages} for program in agreed}
    turn = 0
    for round_number in range(args.rounds):
        print(f"round {round_number + 1}/{args.rounds}", file=sys.stderr)
        for program in agreed:
            order = languages[turn % len(languages):] + languages[:turn % len(languages)]
            turn += 1
            for language in order:
                measurement = run_measured(command_for(language, program, tools), env,
                                           args.timeout, PROGRAMS_DIR, launcher)
                results[program][language].append(measurement)

    table = build_table(agreed, languages, results, args.measure)
    print(table)
    if args.results != "-" and agreed:
        write_results(Path(args.results), table, args, tools, languages)
    return 0 if len(agreed) == len(programs) else 1


if __name__ == "__main__":
    sys.exit(main())
