#!/usr/bin/env bash
# Compiler and linker launcher of the gcc-check build (CMakePresets.json): every source is
# compiled for its diagnostics only, so gcc's warnings are checked at a fraction of a full
# build's cost. An empty file stands in for each object, archive and program, so that ninja
# sees the step done and repeats it only when a source or header changes. Precompiled headers
# are built for real, since the sources read them.
out=""
compile=0
previous=""
for arg in "$@"; do
    [ "$previous" = -o ] && out="$arg"
    [ "$arg" = -c ] && compile=1
    previous="$arg"
done
case "$out" in
*.gch | *.pch) exec "$@" ;;
esac
if [ "$compile" -eq 1 ]; then
    "$@" -fsyntax-only || exit
fi
if [ -n "$out" ]; then
    : >"$out"
fi
