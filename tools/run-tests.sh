#!/usr/bin/env bash
# Builds everything and runs every test suite, then once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the HART reply fuzzer for 30 seconds. Exits non-zero on
# any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
# A bounded run of the HART reply fuzzer (clang + libFuzzer); any finding fails the run.
fuzz/run.sh 30
