#!/usr/bin/env bash
# scripts/run as a new user meets it, on the programs of a built tree:
# - with port 8471 taken the service cannot start: the script says so with
#   the service's own error and the --port that chooses another, exits
#   non-zero and starts no Tovarin;
# - with the port free (checked, else that part is skipped) a headless run
#   ends with 0 and leaves no service behind.
# Usage: tests/scripts/run-test.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
holder=
cleanup() {
  [[ -n $holder ]] && { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
export XDG_DATA_HOME="$scratch/data" TOVARIN_SERVER_DATA="$scratch/server" TOVARIN_HEADLESS=1 TOVARIN_FRAMES=3
# Each run keeps its service's files apart from the developer's.
run() { BUILD_DIR="$scratch/tree" "$root/scripts/run" --no-build; }
mkdir -p "$scratch/tree/server" "$scratch/tree/tovarin-bundle"
ln -s "$build/server/tovarin-server" "$scratch/tree/server/tovarin-server"
ln -s "$build/tovarin" "$scratch/tree/tovarin"
ln -s "$build/tovarin-bundle/game.ios" "$scratch/tree/tovarin-bundle/game.ios"

port_free() { ! (exec 3<>/dev/tcp/127.0.0.1/8471) 2>/dev/null; }

# Take the port with a service of our own, unless something else holds it already.
was_free=0
if port_free; then
  was_free=1
  "$build/server/tovarin-server" --listen 127.0.0.1:8471 --data "$scratch/holder" >"$scratch/holder.out" 2>&1 &
  holder=$!
  for _ in $(seq 100); do grep -q '^listening on' "$scratch/holder.out" && break; sleep 0.1; done
fi
status=0
out=$(run 2>&1) || status=$?
[[ $status -ne 0 ]] || fail "scripts/run passed with the port taken: $out"
grep -q 'scripts/run: the web service did not start' <<<"$out" || fail "no report of the failed service: $out"
grep -q 'Address already in use' <<<"$out" || fail "the service's own error is not shown: $out"
grep -q 'port 8471 is taken.*scripts/run --port N' <<<"$out" || fail "the taken port does not name --port: $out"
grep -q 'Entering main loop' <<<"$out" && fail "Tovarin ran without its service: $out"

[[ $was_free -eq 1 ]] || { echo "port 8471 is held by another program: the normal run is not checked"; exit 0; }
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=
for _ in $(seq 50); do port_free && break; sleep 0.1; done
port_free || { echo "port 8471 was taken meanwhile: the normal run is not checked"; exit 0; }
out=$(run 2>&1) || fail "a headless run failed: $out"
grep -q 'The web service listens on 127.0.0.1:8471' <<<"$out" || fail "the service was not announced: $out"
grep -q 'tovarin-server.log, emptied at each start' <<<"$out" || fail "the emptied log is not said: $out"
port_free || fail "the service still listens after the script ended"
echo "ok"
