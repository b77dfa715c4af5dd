#!/usr/bin/env bash
# scripts/test-journeys-busy on a built tree, without running a journey:
# - BUSY and ROUNDS that are no whole numbers (or no round at all) are
#   refused before anything starts;
# - the rounds run one after the other and the run ends with 0 when each
#   passes (here ctest finds no journey of the name given);
# - a failing round stops the run with ctest's status;
# - no busy process is left when it ends.
# Usage: tests/scripts/journeys-busy-test.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
script=$root/scripts/test-journeys-busy

for bad in "BUSY=lots" "BUSY=-1" "ROUNDS=0" "ROUNDS=2x"; do
  status=0
  out=$(env "$bad" BUILD_DIR="$build" "$script" --no-build 2>&1) || status=$?
  [[ $status -eq 2 ]] || fail "$bad ended with $status: $out"
  grep -q 'round [0-9]' <<<"$out" && fail "$bad ran a round: $out"
done

# Each run in a session of its own, so that what it leaves behind can be found.
group_left() { ps -o pid= -g "$1" 2>/dev/null | grep -c . || true; }
out=$(setsid bash -c 'echo "group $$"; exec env BUSY=3 ROUNDS=2 BUILD_DIR="$0" "$1" --no-build -R "^no-such-journey$"' \
  "$build" "$script" 2>&1) || fail "a run of two passing rounds failed: $out"
group=$(sed -n 's/^group //p' <<<"$out")
grep -q 'round 1 of 2 beside 3 busy processes' <<<"$out" || fail "no first round: $out"
grep -q 'round 2 of 2 beside 3 busy processes' <<<"$out" || fail "no second round: $out"
grep -q 'passed 2 times in a row beside 3 busy processes' <<<"$out" || fail "no closing line: $out"
[[ $(group_left "$group") -eq 0 ]] || fail "busy processes were left: $(ps -o pid=,args= -g "$group")"

# A round that fails: ctest told to fail when it finds no test.
status=0
out=$(setsid bash -c 'echo "group $$"; exec env BUSY=2 ROUNDS=3 BUILD_DIR="$0" "$1" --no-build -R "^no-such-journey$" --no-tests=error' \
  "$build" "$script" 2>&1) || status=$?
group=$(sed -n 's/^group //p' <<<"$out")
[[ $status -ne 0 ]] || fail "a failing round passed: $out"
grep -q 'round 1 of 3 failed' <<<"$out" || fail "the failing round is not named: $out"
grep -q 'round 2 of 3' <<<"$out" && fail "the run went on after a failing round: $out"
[[ $(group_left "$group") -eq 0 ]] || fail "busy processes were left after a failure: $(ps -o pid=,args= -g "$group")"
echo "ok"
