#!/usr/bin/env bash
# The resting frames' text order (tools/textorder/order_text.py): from two
# small callgrind profiles it ranks the program's functions by their summed
# share of each profile (a busy profile does not drown a quiet one), counts a
# function's own instructions only (not what its calls cost), merges a
# recursion's levels, leaves out other objects' functions and unnamed
# addresses, and refuses a profile of another program; lld takes the list it
# writes (its comment lines too) and lays the listed functions out first, in
# the list's order.
set -euo pipefail
tool=$(cd "$(dirname "$0")/../.." && pwd)/tools/textorder/order_text.py
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Busy: 205 instructions of the program. `caller` costs 5 itself; the 900
# after its calls= line are what `busy` cost it.
cat >"$dir/busy.out" <<'PROFILE'
version: 1
creator: callgrind-3.19.0
cmd: demo
positions: line
events: Ir
summary: 11212

ob=(1) /opt/build/demo
fl=(1) demo.c
fn=(1) caller
10 5
cfn=(2) busy
calls=3 20
11 900
fn=(2) busy
20 100
fn=(3) rec'2
30 50
fn=(4) rec
31 50
ob=(2) /usr/lib/x86_64-linux-gnu/libc.so.6
fl=(2) ???
fn=(5) memcpy
0 10000
ob=(1)
fn=(6) 0x0000000000401000
0 7
PROFILE
# Quiet: 40 instructions, three quarters of them in `lonely`; two frames'
# dumps one after the other, each numbering its names afresh.
cat >"$dir/quiet.out" <<'PROFILE'
version: 1
positions: line
events: Ir
ob=(1) /opt/build/demo
fl=(1) demo.c
fn=(1) lonely
40 30
version: 1
positions: line
events: Ir
ob=(1) /usr/lib/x86_64-linux-gnu/libc.so.6
fn=(1) memset
0 500
ob=(2) /opt/build/demo
fn=(2) busy
20 10
PROFILE

/usr/bin/python3 "$tool" list "$dir/demo.order" "$dir/busy.out" "$dir/quiet.out" --object demo >/dev/null
ranked=$(grep -v '^#' "$dir/demo.order" | tr '\n' ' ')
[[ $ranked == "lonely busy rec caller " ]] || fail "ranked as: $ranked"

# A profile of another program names none of the objects: an error, no list.
if /usr/bin/python3 "$tool" list "$dir/other.order" "$dir/quiet.out" --object tovarin 2>"$dir/err"; then
  fail "a profile without the program's functions gave a list"
fi
grep -q "no instructions in tovarin" "$dir/err" || fail "unclear error: $(cat "$dir/err")"
[[ ! -e $dir/other.order ]] || fail "a list was written from a profile of another program"

# The linker takes the list as it is written and follows it.
cat >"$dir/demo.cpp" <<'SOURCE'
extern "C" {
int caller(int x) { return x + 1; }
int cold(int x) { return x * 3; }
int rec(int x) { return x > 0 ? rec(x - 1) : 0; }
int busy(int x) { return x * 2; }
int lonely(int x) { return x - 1; }
}
int main() { return caller(0) + cold(0) + rec(1) + busy(0) + lonely(1) - 3; }
SOURCE
c++ -O0 -ffunction-sections -fuse-ld=lld -Wl,--symbol-ordering-file="$dir/demo.order" \
  -o "$dir/demo" "$dir/demo.cpp" 2>"$dir/link" || fail "link: $(cat "$dir/link")"
[[ ! -s $dir/link ]] || fail "the linker warned about the list: $(cat "$dir/link")"
laid=$(nm -n "$dir/demo" | awk '$3 ~ /^(lonely|busy|rec|caller|cold|main)$/ { printf "%s ", $3 }')
[[ $laid == "lonely busy rec caller "* ]] || fail "laid out as: $laid"

pages=$(/usr/bin/python3 "$tool" pages "$dir/demo.order" "$dir/demo")
[[ $pages == "4 of 4 listed functions in $dir/demo: 1 pages of 4 KB"* ]] || fail "pages: $pages"
echo "text order: ok"
