#!/usr/bin/env bash
# Installs what the build and the checks need on Debian 12 (by package name) when it is not
# there yet: gcc for the default build and the gcc check, clang 14 with its sanitizer and
# libFuzzer run-time and lld for the asan build, clang-format 14 for the format check, Qt's
# platform plugins (xcb for a display, offscreen for none), libxcb's headers (the frame's windows
# watch the window manager's close requests on X) and an X server in memory (xvfb-run, which needs
# xauth) for the tests that open the user interface on a real X server.
set -euo pipefail
packages=(cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
          clang-14 libclang-rt-14-dev lld llvm-14 clang-format-14 qt6-base-dev qt6-qpa-plugins
          libxcb1-dev xvfb xauth)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
