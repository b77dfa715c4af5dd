#!/usr/bin/env bash
# scripts/setup against a stand-in package manager (apt-get, dpkg-query and
# sudo first on PATH; nothing is installed):
# - another process holds the package manager's lock: setup says once that it
#   waits and for what, tries again, and installs once the lock is let go;
# - the lock is never let go: setup gives up when its wait
#   (TOVARIN_SETUP_LOCK_WAIT, a second here) is used up, with one last line
#   saying what to do;
# - apt-get fails otherwise: its error is shown and the last line says what to do;
# - nothing is missing: apt-get is not run at all.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
holder=
setup_pid=
cleanup() {
  [[ -n $setup_pid ]] && { kill "$setup_pid" 2>/dev/null || true; }
  [[ -n $holder ]] && { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The stand-ins. A package is missing while $FAKE/missing/NAME exists;
# apt-get refuses while another process holds $FAKE/lock, as the real one
# does while the system's updater runs; every apt-get call is logged.
fake=$scratch/fake
mkdir -p "$fake/bin" "$fake/missing"
cat >"$fake/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# dpkg-query -W -f='${Package} ${Status}\n' NAME...
status=0
for name in "${@:3}"; do
  if [[ -e $FAKE/missing/$name ]]; then
    echo "dpkg-query: no packages found matching $name" >&2
    status=1
  else
    echo "$name install ok installed"
  fi
done
exit $status
EOF
cat >"$fake/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$FAKE/calls"
exec 9>"$FAKE/lock"
if ! flock -n 9; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process $(cat "$FAKE/holder.pid") (unattended-upgr)"
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?"
  exit 100
fi
[[ -n ${FAKE_APT_ERROR:-} ]] && { echo "E: $FAKE_APT_ERROR"; exit 100; }
if [[ $1 == install ]]; then
  for a in "$@"; do rm -f "$FAKE/missing/$a"; done
fi
exit 0
EOF
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$fake/bin/sudo"
chmod +x "$fake/bin/"*
export FAKE=$fake PATH="$fake/bin:$PATH"
unset FAKE_APT_ERROR TOVARIN_SETUP_LOCK_WAIT

# Waits until FILE holds a line matching PATTERN, or PID has ended.
wait_for() {
  local file=$1 pattern=$2 pid=$3
  until grep -qE "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
}

# Another process holds the lock until it reads a line from $fake/release.
hold_lock() {
  rm -f "$fake/release" "$fake/held"
  mkfifo "$fake/release"
  (
    exec 9>"$fake/lock"
    flock 9
    echo held >"$fake/held"
    read -r _ <"$fake/release"
  ) &
  holder=$!
  echo "$holder" >"$fake/holder.pid"
  until [[ -s $fake/held ]]; do sleep 0.05; done
}
let_go() {
  echo go >"$fake/release"
  wait "$holder" 2>/dev/null || true
  holder=
}

# 1. The lock is held, then let go: setup waits and then installs.
touch "$fake/missing/xdotool" "$fake/missing/gdb"
: >"$fake/calls"
hold_lock
"$root/scripts/setup" >"$scratch/out" 2>&1 &
setup_pid=$!
wait_for "$scratch/out" "waiting" "$setup_pid" || fail "setup did not wait for the lock: $(cat "$scratch/out")"
# It tries again while it waits (two refused calls), and is still waiting.
until (($(wc -l <"$fake/calls") >= 2)); do
  kill -0 "$setup_pid" 2>/dev/null || fail "setup ended while the lock was held: $(cat "$scratch/out")"
  sleep 0.05
done
let_go
status=0
wait "$setup_pid" || status=$?
setup_pid=
[[ $status -eq 0 ]] || fail "setup failed after the lock was let go ($status): $(cat "$scratch/out")"
[[ $(grep -c 'waiting' "$scratch/out") -eq 1 ]] || fail "the wait was not said exactly once: $(cat "$scratch/out")"
grep -q "the package manager's lock (held by process $(cat "$fake/holder.pid") (unattended-upgr))" "$scratch/out" ||
  fail "the wait does not say what holds the lock: $(cat "$scratch/out")"
grep -q 'up to 10 minutes' "$scratch/out" || fail "the wait does not say how long: $(cat "$scratch/out")"
grep -qE '^install .*xdotool' "$fake/calls" || fail "nothing was installed: $(cat "$fake/calls")"
[[ -z $(ls "$fake/missing") ]] || fail "still missing: $(ls "$fake/missing")"

# The last line of a failed set-up, which must say what to do.
last_line_says() {
  local what=$1
  [[ $(tail -n 1 "$scratch/out") == setup:*"$what"* ]] ||
    fail "the last line does not say '$what': $(cat "$scratch/out")"
}

# 2. The lock is never let go within the wait.
touch "$fake/missing/gdb"
hold_lock
status=0
TOVARIN_SETUP_LOCK_WAIT=1 "$root/scripts/setup" >"$scratch/out" 2>&1 || status=$?
let_go
[[ $status -ne 0 ]] || fail "setup passed with the lock held: $(cat "$scratch/out")"
[[ $(grep -c 'waiting' "$scratch/out") -eq 1 ]] || fail "the wait was not said exactly once: $(cat "$scratch/out")"
last_line_says "still busy after 1 s"
last_line_says "run your command again"

# 3. Any other failure of apt-get: its error, then what to do.
: >"$fake/calls"
status=0
FAKE_APT_ERROR="Unable to locate package gdb" "$root/scripts/setup" >"$scratch/out" 2>&1 || status=$?
[[ $status -ne 0 ]] || fail "setup passed though apt-get failed: $(cat "$scratch/out")"
grep -q 'E: Unable to locate package gdb' "$scratch/out" || fail "apt-get's error is not shown: $(cat "$scratch/out")"
grep -q 'waiting' "$scratch/out" && fail "setup waited with no lock held: $(cat "$scratch/out")"
last_line_says "run your command again"
[[ $(wc -l <"$fake/calls") -eq 1 ]] || fail "a failure that is no lock was tried again: $(cat "$fake/calls")"

# 4. A wait that is no number.
status=0
TOVARIN_SETUP_LOCK_WAIT=soon "$root/scripts/setup" >"$scratch/out" 2>&1 || status=$?
[[ $status -ne 0 ]] || fail "setup took a wait of 'soon'"
last_line_says "TOVARIN_SETUP_LOCK_WAIT must be a number of seconds"

# 5. Nothing missing: apt-get is not run.
rm -f "$fake/missing/"*
: >"$fake/calls"
"$root/scripts/setup" >"$scratch/out" 2>&1 || fail "setup failed with nothing missing: $(cat "$scratch/out")"
[[ ! -s $fake/calls ]] || fail "apt-get ran with nothing missing: $(cat "$fake/calls")"
echo "ok"
