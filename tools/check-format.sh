#!/usr/bin/env bash
# Checks that the C++ sources follow the project's clang-format style (.clang-format), with
# clang-format 14, the version the style is written for. Exits non-zero and names every file
# that clang-format would change.
#
#   tools/check-format.sh            every C++ file of the checkout
#   tools/check-format.sh FILE...    the files named
set -euo pipefail
cd "$(dirname "$0")/.."

format=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
        format="$candidate"
        break
    fi
done
if [ -z "$format" ]; then
    echo "check-format: clang-format 14 is missing (tools/setup.sh installs it)" >&2
    exit 1
fi

if [ $# -gt 0 ]; then
    files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
        '*.cpp' '*.h' '*.hpp' '*.cc' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
    mapfile -t files < <(find . -path ./build -prune -o -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print | sed 's|^\./||')
fi

# One clang-format run per batch of files; --dry-run reports each file it would change.
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! printf '%s\0' "${files[@]}" |
    xargs -0 -r -n 100 -P "$(nproc)" "$format" --style=file --dry-run --ferror-limit=1 \
        >"$report" 2>&1; then
    cat "$report" >&2
    echo "check-format: $format failed (above)" >&2
    exit 1
fi
mapfile -t unformatted < <(sort -u < <(sed -n \
    's/^\(.*\):[0-9]*:[0-9]*: \(error\|warning\): code should be clang-formatted.*/\1/p' \
    "$report"))

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "check-format: ${#unformatted[@]} file(s) do not follow .clang-format:" >&2
    printf '    %s\n' "${unformatted[@]}" >&2
    echo "Format them with: $format -i <file>..." >&2
    exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
