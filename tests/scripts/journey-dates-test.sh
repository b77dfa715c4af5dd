#!/usr/bin/env bash
# A journey's day and scripts/test-journey-dates, without running a journey:
# - the clock a journey gives its programs (journey.clock_env) reads the day
#   JOURNEY_DATE names, at its noon or at the time given, while the journey's
#   own today() says the same day; a JOURNEY_DATE that is no date is refused;
# - the script refuses days that are no dates, JOBS of 0 and unknown
#   journeys before anything runs;
# - it runs each journey on each day, with JOURNEY_DATE and a picture folder
#   of the day's, and reports each failing run and their number, ending
#   non-zero (stand-in journeys in a copy of the tree).
# Usage: tests/scripts/journey-dates-test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The programs' clock: a program started with the journey's environment.
journeys=$root/tests/app/journey
program_day() {
  JOURNEY_DATE=$1 /usr/bin/python3 -c '
import os, subprocess, sys
sys.path.insert(0, sys.argv[1])
import journey
env = {**os.environ, **journey.clock_env()}
shown = subprocess.run(["date", "+%F %H:%M"], env=env, capture_output=True, text=True, check=True).stdout.strip()
print(shown, journey.today())' "$journeys"
}
for case in "2026-12-31|2026-12-31 12:0|2026-12-31" "2027-02-28T23:58|2027-02-28 23:5|2027-02-28" \
  "2024-02-29|2024-02-29 12:0|2024-02-29"; do
  IFS='|' read -r given clock day <<<"$case"
  read -r shown_day shown_time today < <(program_day "$given")
  # Minutes may pass while the test runs: the clock is read to the tens of a minute.
  [[ "$shown_day ${shown_time:0:4}" == "$clock" ]] || fail "JOURNEY_DATE=$given: the program's clock reads $shown_day $shown_time"
  [[ $today == "$day" ]] || fail "JOURNEY_DATE=$given: the journey's today is $today"
done
status=0
out=$(JOURNEY_DATE=2026-13-01 /usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import journey' "$journeys" 2>&1) ||
  status=$?
[[ $status -ne 0 ]] && grep -q "is no date" <<<"$out" || fail "a JOURNEY_DATE of month 13 was taken: $out"
# At a morning hour on the test's own clock: within minutes of midnight a
# journey moves to the day's noon on purpose.
[[ -z $(env -u JOURNEY_DATE LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME="@2027-03-01 10:00:00" \
  /usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import journey
print(journey.clock_env() or "")' "$journeys") ]] || fail "without JOURNEY_DATE the programs' clock is moved"

# The script in a tree of its own, with two stand-in journeys: "good" passes,
# "picky" fails on 2027-01-01; each leaves what it was given in its pictures.
tree=$scratch/tree
mkdir -p "$tree/scripts" "$tree/tests/app/journey" "$scratch/build"
cp "$root/scripts/test-journey-dates" "$tree/scripts/"
cat >"$tree/tests/app/journey/good_journey.py" <<'EOF'
import os, sys
folder = os.path.join(os.environ["JOURNEY_PICTURES"], "good")
os.makedirs(folder)
open(os.path.join(folder, "given"), "w").write(os.environ["JOURNEY_DATE"] + " " + sys.argv[1])
EOF
cat >"$tree/tests/app/journey/picky_journey.py" <<'EOF'
import os, sys
print("picky ran on", os.environ["JOURNEY_DATE"])
sys.exit(1 if os.environ["JOURNEY_DATE"] == "2027-01-01" else 0)
EOF
script=$tree/scripts/test-journey-dates
# Each case: a setting, then the days given.
for bad in "JOBS=2 2026-02-30" "JOBS=2 2026-12-1" "JOBS=2 tomorrow" "JOBS=0 2026-12-31" "JOURNEYS=nosuch 2026-12-31"; do
  read -r setting day <<<"$bad"
  status=0
  out=$(env BUILD_DIR="$scratch/build" JOURNEYS=good "$setting" "$script" --no-build "$day" 2>&1) || status=$?
  [[ $status -eq 2 ]] || fail "$bad ended with $status: $out"
  grep -q 'journey on' <<<"$out" && fail "$bad ran a journey: $out"
done

status=0
out=$(BUILD_DIR="$scratch/build" JOURNEYS="good picky" JOBS=3 "$script" --no-build 2026-12-31 2027-01-01 2>&1) ||
  status=$?
[[ $status -ne 0 ]] || fail "a failing run passed: $out"
grep -qx 'journey dates: 3 passed, 1 failed' <<<"$out" || fail "no closing count: $out"
grep -q '=== picky journey on 2027-01-01 failed' <<<"$out" || fail "the failing run is not named: $out"
grep -q 'picky ran on 2027-01-01' <<<"$out" || fail "the failing run's output is not shown: $out"
grep -q '=== .* on 2026-12-31 failed' <<<"$out" && fail "a passing run is reported failed: $out"
for day in 2026-12-31 2027-01-01; do
  [[ $(cat "$scratch/build/journey-dates/$day/good/given") == "$day $scratch/build" ]] ||
    fail "the good journey on $day was given $(cat "$scratch/build/journey-dates/$day/good/given" 2>&1)"
done
echo "ok"
