#!/usr/bin/env bash
# Builds the HART reply fuzzer with clang in its own build folder and runs it for a bounded time.
# Usage: fuzz/run.sh [seconds]   (default 60). Exits non-zero when the fuzzer finds a fault.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build/fuzz"

# libFuzzer's runtime comes with clang's run-time libraries.
if ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q clang-14 libclang-rt-14-dev
fi
compiler="$(command -v clang++ || command -v clang++-14)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$compiler" -DTSY_BUILD_FUZZ=ON -DTSY_BUILD_TESTS=OFF \
    -DTSY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_HartReply

corpus="$build/corpus"
mkdir -p "$corpus"
cp -n "$root"/fuzz/seeds/HartReply/* "$corpus"/ 2>/dev/null || true
cd "$build"
"$build/bin/fuzz_HartReply" "$corpus" -max_total_time="$seconds" -max_len=4096 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
