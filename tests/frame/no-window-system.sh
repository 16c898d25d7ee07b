#!/usr/bin/env bash
# fdtframe starts without the window system: the program links no Qt library, and a command that
# shows no window never loads the window module that links it; `open` loads it.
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
loaded open --help >open.txt
grep -q 'fdtframewindows' open.txt || fail "open did not load the window module: $(cat open.txt)"
echo "fdtframe links no Qt library; upload does not load the window module, open does"
