#!/usr/bin/env bash
# fdtframe open on a real X server in memory (xvfb-run), where windows, focus and modal loops
# behave as on a desktop rather than as on the offscreen platform of the other tests. Function 64
# (online parameters) and function 2 (loop test) are opened on the xcb platform, and each picture
# is checked for a sane PNG of the size that fdtframe reports. Exit 77 (the test's skip code) when
# xvfb-run is not installed.
#
# usage: open-on-x-server.sh FDTFRAME WORK-FOLDER IMAGE-FOLDER
set -u
fdtframe=$1
work=$2
images=$3

if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed (tools/setup.sh installs it): skipped"
    exit 77
fi

fail() {
    echo "FAILED: $*"
    [ -f "$work/err.txt" ] && cat "$work/err.txt"
    exit 1
}

rm -rf "$work"
mkdir -p "$work" "$images"

# Opens function $1 and checks its picture; $2, when given, must be on stderr.
check_open() {
    local function=$1 expected=${2:-}
    picture=$work/open-$function.png
    # fdtframe ends a screenshot run by itself (its waits are bounded and a dialog nobody
    # answers is cancelled); the time-out only guards against an X server that never comes up.
    QT_QPA_PLATFORM=xcb timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$fdtframe" open "$function" --screenshot "$picture" >"$work/out.txt" 2>"$work/err.txt"
    local code=$?
    [ "$code" -eq 0 ] || fail "fdtframe open $function exited with $code"
    [ -s "$work/out.txt" ] && fail "fdtframe open $function printed on stdout"
    [ -z "$expected" ] || grep -qF "$expected" "$work/err.txt" ||
        fail "fdtframe open $function did not say: $expected"
    local reported
    reported=$(sed -n 's/^fdtframe open: wrote .* (\([0-9]*x[0-9]*\))$/\1/p' "$work/err.txt")
    [ -n "$reported" ] || fail "fdtframe open $function did not report the picture it wrote"
    [ -f "$picture" ] || fail "no picture at $picture"

    # A PNG: its signature, then the IHDR chunk with width and height (big-endian), bit depth 8
    # and a colour type with red, green and blue (2, or 6 with alpha); it ends with IEND.
    [ "$(bytes 0 8)" = "137 80 78 71 13 10 26 10" ] || fail "no PNG signature"
    [ "$(bytes 12 4)" = "73 72 68 82" ] || fail "no IHDR chunk first"
    local w1 w2 w3 w4 h1 h2 h3 h4 depth colour width height size
    read -r w1 w2 w3 w4 h1 h2 h3 h4 depth colour <<<"$(bytes 16 10)"
    width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
    height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
    [ "${width}x${height}" = "$reported" ] ||
        fail "the PNG is ${width}x${height}, fdtframe reported $reported"
    [ "$width" -ge 300 ] && [ "$height" -ge 200 ] && [ "$width" -le 4000 ] &&
        [ "$height" -le 4000 ] || fail "a window of ${width}x${height} is no container"
    [ "$depth" -eq 8 ] && { [ "$colour" -eq 2 ] || [ "$colour" -eq 6 ]; } ||
        fail "bit depth $depth, colour type $colour: no colour picture"
    size=$(stat -c %s "$picture")
    [ "$(bytes $((size - 8)) 4)" = "73 69 78 68" ] || fail "the PNG does not end with IEND"
    # The container's views, bar and status cell pack into more than a few kilobytes; a window
    # of one colour packs into far less.
    [ "$size" -ge 4096 ] || fail "a PNG of $size bytes shows an empty window"

    cp "$picture" "$images/fdtframe-open-$function-xvfb.png"
    echo "fdtframe open $function on Xvfb: ${width}x${height}, $size bytes"
}

bytes() { od -An -tu1 -j"$1" -N"$2" "$picture" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }

check_open 64
check_open 2
