#!/usr/bin/env bash
# The test programs' unity batches (cmake/UnityGroups.py): sources whose
# file-local names clash are kept apart, and names a source declares in its
# own namespace inside its anonymous one clash with nothing, while what it
# brings in with a using-directive still keeps a batchmate's like-named
# helper away.
set -euo pipefail
groups=$(cd "$(dirname "$0")/../.." && pwd)/cmake/UnityGroups.py
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
folder=$tree/tests/demo
mkdir -p "$folder"
# Prints the sources of the folder that share a batch with `$1`, sorted.
batchmates() {
  local out group
  out=$(/usr/bin/python3 "$groups" "$tree" 8 demo)
  group=$(awk -v s="$folder/$1" '$3 == s { print $2 }' <<<"$out")
  [[ -n $group ]] || return 0
  awk -v g="$group" -v s="$folder/$1" '$2 == g && $3 != s { n = split($3, p, "/"); print p[n] }' <<<"$out" | sort
}
plain() {
  printf 'namespace {\n\nint %s() { return 1; }\n\n}  // namespace\n' "$2" >"$folder/$1"
}
wrapped() {
  printf 'namespace {\nnamespace %sLocal {\n\nint %s() { return 2; }\n\n}  // namespace %sLocal\n}  // namespace\n' \
    "${1%.cpp}" "$2" "${1%.cpp}" >"$folder/$1"
}

plain A.cpp N
plain B.cpp N
plain C.cpp Other
[[ $(batchmates A.cpp) == "C.cpp" ]] || fail "two sources that define N() shared a batch: $(batchmates A.cpp)"

wrapped B.cpp N
[[ $(batchmates A.cpp) == $'B.cpp\nC.cpp' ]] || fail "a source's own namespace did not keep its N() to itself: $(batchmates A.cpp)"

# The same source that opens a namespace whose header names N: the plain
# source's N() would be found first, so the two stay apart.
printf 'namespace tools {\n\nint N();\n\n}  // namespace tools\n' >"$folder/Tools.h"
printf '#include "tests/demo/Tools.h"\n\nnamespace {\nnamespace BLocal {\n\nusing namespace tools;\n\nint Use() { return N(); }\n\n}  // namespace BLocal\n}  // namespace\n' \
  >"$folder/B.cpp"
[[ $(batchmates A.cpp) == "C.cpp" ]] || fail "a using-directive's names met a batchmate's own: $(batchmates A.cpp)"

# A macro clashes wherever it is defined.
printf '#define N 3\n\nnamespace {\nnamespace BLocal {\n\nint Three() { return N; }\n\n}  // namespace BLocal\n}  // namespace\n' \
  >"$folder/B.cpp"
[[ $(batchmates A.cpp) == "C.cpp" ]] || fail "a macro named like a batchmate's helper shared its batch: $(batchmates A.cpp)"
echo "unity groups: all cases behave"
