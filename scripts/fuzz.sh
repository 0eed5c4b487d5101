#!/bin/sh
# Builds the libFuzzer targets with clang 16, AddressSanitizer and UndefinedBehaviorSanitizer
# (float-cast-overflow included) in build-fuzz/, then runs each target for the given number
# of seconds (default 60) on one core, starting from fuzz/seeds/<target>/ plus the golden
# scripts. New corpus entries go to build-fuzz/corpus/<target>/; crashes, leaks and timeouts
# to build-fuzz/findings/<target>/. Exits non-zero if any target found something.
# FUZZ_PARALLEL=1 runs the targets at the same time. Inputs that once failed are kept in
# fuzz/regressions/<target>/ and replayed first, in name order.
#
#   scripts/fuzz.sh [seconds] [target...]
#   build-fuzz/fuzz_run build-fuzz/findings/fuzz_run/crash-...   reproduces one finding
set -eu

cd "$(dirname "$0")/.."
root="$(pwd)"
seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets="${*:-fuzz_parse fuzz_run}"
build="$root/build-fuzz"

CC=clang-16 CXX=clang++-16 cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" -j "${KOVREL_JOBS:-2}" $targets

# Seeds: the hand-written ones plus every golden script (copied once per build directory).
golden_seeds="$build/golden-seeds"
if [ ! -d "$golden_seeds" ]; then
    mkdir -p "$golden_seeds"
    find tests/golden -type f -name '*.kv' | while read -r case; do
        name="$(echo "$case" | sed 's|^tests/golden/||; s|/|_|g')"
        cp "$case" "$golden_seeds/$name"
    done
fi

# The targets run scripts on the fuzzer's own thread and count depth against this limit.
ulimit -s 1048576 2>/dev/null || ulimit -s unlimited 2>/dev/null || true

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:handle_abort=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# One target's run; its summary and findings are reported once all have run.
fuzz_one() {
    target="$1"
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    # Every target starts from all hand-written seeds: the parser's nesting seeds are good
    # scripts too.
    seeds="$(ls -d fuzz/seeds/*/ 2>/dev/null || true)"
    # -close_fd_mask=2: the scripts' own diagnostics (division by zero, ...) are discarded;
    # the fuzzer's messages and sanitizer reports still reach the log.
    code=0
    "$build/$target" "$corpus" $seeds "$golden_seeds" \
        -dict=fuzz/kovrel.dict -max_total_time="$seconds" -timeout=25 -report_slow_units=60 -rss_limit_mb=4096 \
        -max_len="${FUZZ_MAX_LEN:-4096}" -close_fd_mask=2 -print_final_stats=1 \
        -artifact_prefix="$findings/" >"$build/$target.log" 2>&1 || code=$?
    # Some failures (a sanitizer's own CHECK) leave no artifact: the exit status tells.
    echo "$code" >"$build/$target.status"
}

# Past findings, replayed in order before fuzzing: some need the inputs before them.
replay_regressions() {
    target="$1"
    [ -d "fuzz/regressions/$target" ] || return 0
    # shellcheck disable=SC2046
    "$build/$target" $(ls "fuzz/regressions/$target"/* | sort) >"$build/$target.replay.log" 2>&1 && return 0
    echo "== $target: a past finding fails again (see $build/$target.replay.log)"
    return 1
}

status=0
for target in $targets; do
    replay_regressions "$target" || status=1
done

for target in $targets; do
    echo "== $target for ${seconds}s"
    if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
        fuzz_one "$target" &
    else
        fuzz_one "$target"
    fi
done
wait

for target in $targets; do
    findings="$build/findings/$target"
    echo "== $target"
    grep -E '^(#[0-9]+ +(INITED|DONE)|SUMMARY|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|artifact_prefix)' \
        "$build/$target.log" || true
    if ls "$findings"/* >/dev/null 2>&1; then
        echo "   findings in $findings:"
        ls "$findings"
        status=1
    fi
    if [ "$(cat "$build/$target.status")" != 0 ]; then
        echo "   stopped with status $(cat "$build/$target.status"): see $build/$target.log"
        status=1
    fi
done
exit $status
