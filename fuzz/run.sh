#!/usr/bin/env bash
# Runs the libFuzzer targets of the asan build (clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) for a bounded time each; exits non-zero when one finds a fault.
#
#   fuzz/run.sh TARGET [SECONDS]   one target, 60 s unless told (e.g. fuzz/run.sh HartReply 600)
#   fuzz/run.sh all [SECONDS]      every declared target, 20 s each unless told, as many at once
#                                  as there are cores
#   fuzz/run.sh list               the declared targets
#
# Configures and builds what it runs. Inputs that reach new code are kept in
# build/asan/fuzz/corpus/TARGET/ (the seeds in fuzz/seeds/TARGET/ are only read). A finding is
# kept as build/asan/fuzz/findings/TARGET-crash-... (or -leak-, -timeout-, -oom-); running
# build/asan/bin/fuzz_TARGET on that file replays it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/asan"
work="$build/fuzz"

usage() {
    sed -n '4,7s/^# \{0,1\}//p' "$0" >&2
    exit 2
}
[ $# -ge 1 ] || usage
what="$1"
seconds="${2:-}"
[ -z "$seconds" ] || [[ "$seconds" =~ ^[0-9]+$ ]] || usage

cd "$root"
[ -f "$build/build.ninja" ] || cmake --preset asan >/dev/null
mapfile -t declared <"$build/fuzz/fuzzers.txt" 2>/dev/null || declared=()
if [ "$what" = list ]; then
    printf '%s\n' "${declared[@]}"
    exit 0
elif [ "$what" = all ]; then
    targets=("${declared[@]}")
    seconds="${seconds:-20}"
else
    targets=("$what")
    seconds="${seconds:-60}"
    if ! printf '%s\n' "${declared[@]}" | grep -qx -- "$what"; then
        echo "fuzz/run.sh: no fuzz target '$what'; declared: ${declared[*]}" >&2
        exit 2
    fi
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz/run.sh: no fuzz target is declared (fuzz/CMakeLists.txt)" >&2
    exit 1
fi
cmake --build --preset asan --target "${targets[@]/#/fuzz_}"

# Reports name functions and lines; the symbolizer comes with LLVM.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && ! command -v llvm-symbolizer >/dev/null; then
    for candidate in /usr/lib/llvm-14/bin/llvm-symbolizer /usr/bin/llvm-symbolizer-14; do
        [ -x "$candidate" ] && export ASAN_SYMBOLIZER_PATH="$candidate" && break
    done
fi
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

mkdir -p "$work/findings" "$work/logs"
# One target: its own corpus, its seeds, a bounded run; the log keeps libFuzzer's output.
fuzz_one() {
    local name="$1" corpus="$work/corpus/$1" log="$work/logs/$1.log"
    mkdir -p "$corpus"
    if "$build/bin/fuzz_$name" "$corpus" "$root/fuzz/seeds/$name" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/findings/$name-" >"$log" 2>&1; then
        echo "fuzz $name: no finding in ${seconds} s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
    else
        echo "fuzz $name: FOUND A FAULT; the log: $log"
        tail -n 60 "$log"
        return 1
    fi
}

if [ "$what" != all ]; then
    # One target in the foreground, with libFuzzer's progress on the terminal.
    mkdir -p "$work/corpus/$what"
    exec "$build/bin/fuzz_$what" "$work/corpus/$what" "$root/fuzz/seeds/$what" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/findings/$what-"
fi

# Every target, as many at once as there are cores (each fuzzer runs on one).
export -f fuzz_one
export build work root seconds
failed=0
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one "$@"' _ {} || failed=1
if [ $failed -ne 0 ]; then
    echo "fuzz: a target found a fault (above); its input is kept in $work/findings/" >&2
    exit 1
fi
echo "fuzz: ${#targets[@]} target(s), ${seconds} s each, no finding"
