#!/bin/sh
# Builds and runs every test twice: a Release build (build/), then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/) in which any sanitizer
# report, leaks included, fails the run; then runs each fuzz target for a few minutes
# (KOVREL_FUZZ_SECONDS, default 180; 0 skips). Installs missing packages first (Debian 12).
set -eu

cd "$(dirname "$0")/.."
jobs="${KOVREL_JOBS:-2}"

scripts/setup.sh --test-deps

# Graphics cases need a display; give them a virtual one when there is none.
run_display() {
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    else
        "$@"
    fi
}

echo "== Release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build -j "$jobs"
# A failure here still lets the sanitizer run go ahead; the script fails at the end.
status=0
run_display ctest --test-dir build -j "$jobs" --output-on-failure --no-tests=error || status=1

echo "== Sanitizer build (ASan + UBSan) and tests"
# Debug keeps assertions; -O1 keeps the sanitized run fast enough for deep-recursion cases.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DKOVREL_SANITIZE=ON >/dev/null
suppressions="$(pwd)/tests/lsan.supp"
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:strict_string_checks=1"
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
LSAN_OPTIONS=""
[ -f "$suppressions" ] && LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
ninja -C build-sanitize -j "$jobs"
run_display ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --no-tests=error || status=1

fuzz_seconds="${KOVREL_FUZZ_SECONDS:-180}"
if [ "$fuzz_seconds" -gt 0 ]; then
    echo "== Fuzzing, each target for ${fuzz_seconds}s"
    FUZZ_PARALLEL=1 scripts/fuzz.sh "$fuzz_seconds" || status=1
fi
exit $status
