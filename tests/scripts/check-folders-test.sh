#!/usr/bin/env bash
# The folder-size check itself: 60 source files directly in a folder pass,
# 61 fail and name the folder; files in sub-folders and other kinds of files
# do not count.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-folders
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$tree/runtime/data/containers" "$tree/app/core"
for i in $(seq 1 30); do touch "$tree/runtime/data/Unit$i.cpp" "$tree/runtime/data/Unit$i.h"; done
for i in $(seq 1 10); do touch "$tree/runtime/data/containers/Ds$i.cpp"; done
touch "$tree/runtime/data/build.cmake" "$tree/runtime/data/notes.md" "$tree/app/core/Start.cpp"
out=$("$check" "$tree") || fail "60 source files in one folder were refused: $out"

touch "$tree/runtime/data/Unit31.h"
if out=$("$check" "$tree"); then fail "61 source files in one folder passed"; fi
grep -q '^runtime/data: 61 source files' <<<"$out" || fail "the report does not name the folder: $out"
grep -q containers <<<"$out" && fail "a sub-folder under the limit was reported: $out"
rm "$tree/runtime/data/Unit31.h"

for i in $(seq 1 61); do touch "$tree/app/core/Screen$i.cpp"; done
if out=$("$check" "$tree"); then fail "62 source files in app/core passed"; fi
grep -q '^app/core: 62 source files' <<<"$out" || fail "unexpected report: $out"
echo "check-folders: all cases behave"
