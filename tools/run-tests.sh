#!/usr/bin/env bash
# The project's test command (CI runs it through .ci/run). Installs what it needs, then:
#   1. the format check (tools/check-format.sh: clang-format 14, .clang-format);
#   2. the asan build (clang with AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
#      targets included) and every test suite in it;
#   3. a bounded run of every fuzz target (fuzz/run.sh all; TSY_FUZZ_SECONDS each, 20 unless
#      set), which fails on any finding;
#   4. gcc's diagnostics on every source of the product (the gcc-check build compiles for
#      warnings only and links nothing; the suites, benchmarks and fuzz targets are left out, as
#      clang already compiles them with the same warnings as errors, and they would double the
#      cost of this step).
# Exits non-zero on any failure. The plain Debug build (gcc) is not needed for this; build it
# with `cmake --preset default && cmake --build --preset default`.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

timings=()
step() {
    local name="$1" start=$SECONDS
    shift
    echo "== $name"
    "$@"
    timings+=("$name $((SECONDS - start)) s")
}

step format tools/check-format.sh
step configure cmake --preset asan >/dev/null
step build cmake --build --preset asan
step tests ctest --preset asan -j "$(nproc)"
step fuzz fuzz/run.sh all "${TSY_FUZZ_SECONDS:-20}"
step "gcc check" bash -c 'cmake --preset gcc-check >/dev/null && cmake --build --preset gcc-check'
echo "== time: $(printf '%s, ' "${timings[@]}")total $SECONDS s"
