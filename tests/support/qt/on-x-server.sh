#!/usr/bin/env bash
# Runs a widget suite (its arguments as given) on a real X server in memory (xvfb-run) and the xcb
# platform, where windows, focus, modal loops and the window manager's requests behave as on a
# desktop rather than as on the offscreen platform. A test it runs that skips itself fails the
# run: here every one of them is meant to run. Exit 77 (the test's skip code) when xvfb-run is not
# installed.
#
# usage: on-x-server.sh SUITE [ARGUMENTS...]
set -u
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed (tools/setup.sh installs it): skipped"
    exit 77
fi
output=$(QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$@" 2>&1)
code=$?
echo "$output"
[ "$code" -eq 0 ] || exit "$code"
if grep -q '^\[  SKIPPED \]' <<<"$output"; then
    echo "FAILED: a test skipped itself on the X server"
    exit 1
fi
grep -q '^\[  PASSED  \] [1-9]' <<<"$output" || { echo "FAILED: no test ran"; exit 1; }
