#!/usr/bin/env bash
# fdtframe starts without the window system: the program links no Qt library, and a command that
# shows no window and no message loads neither the window module nor the DTM's control library,
# which link it; `open` loads them.
#
# usage: no-window-system.sh FDTFRAME WORK-FOLDER
set -u
fdtframe=$(realpath "$1")
work=$2

fail() {
    echo "FAILED: $*"
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
cd "$work" || fail "no work folder $work"

if ldd "$fdtframe" | grep -i 'libQt'; then
    fail "fdtframe links the libraries above"
fi

# The shared objects a run loads, as the dynamic loader names them.
loaded() {
    LD_DEBUG=files "$fdtframe" "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) .*/\1/p' | sort -u
}

loaded --quiet upload >upload.txt
grep -q 'libTSYHKV_H__301Lib' upload.txt || fail "the upload did not load the DTM: $(cat upload.txt)"
grep 'fdtframewindows' upload.txt && fail "the upload loaded the window module"
grep 'TSYHKV_H__301Ctrl' upload.txt && fail "the upload loaded the control library"
grep -i 'libQt' upload.txt && fail "the upload loaded the libraries above"
loaded open --help >open.txt
grep -q 'fdtframewindows' open.txt || fail "open did not load the window module: $(cat open.txt)"
echo "fdtframe links no Qt library; upload loads none, open loads the window module"
