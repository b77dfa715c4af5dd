#!/usr/bin/env bash
# scripts/run --port N on the programs of a built tree:
# - a port that is no port of 1-65535 (option or TOVARIN_PORT) is refused
#   before anything starts;
# - on a free port the service listens there and Tovarin's requests reach
#   it (they show in the service's access log);
# - a service_address of the user's own is left alone and named.
# Usage: tests/scripts/run-port-test.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset TOVARIN_PORT
export XDG_DATA_HOME="$scratch/data" TOVARIN_SERVER_DATA="$scratch/server" TOVARIN_HEADLESS=1 TOVARIN_FRAMES=120
mkdir -p "$scratch/tree/server" "$scratch/tree/tovarin-bundle"
ln -s "$build/server/tovarin-server" "$scratch/tree/server/tovarin-server"
ln -s "$build/tovarin" "$scratch/tree/tovarin"
ln -s "$build/tovarin-bundle/game.ios" "$scratch/tree/tovarin-bundle/game.ios"
run() { BUILD_DIR="$scratch/tree" "$root/scripts/run" --no-build "$@"; }

for bad in "--port 0" "--port 65536" "--port 80a" "--port"; do
  status=0
  # shellcheck disable=SC2086
  out=$(run $bad 2>&1) || status=$?
  [[ $status -eq 2 ]] || fail "scripts/run $bad ended with $status: $out"
  grep -q 'listens' <<<"$out" && fail "scripts/run $bad started the service: $out"
done
status=0
out=$(TOVARIN_PORT=99999 run 2>&1) || status=$?
[[ $status -eq 2 ]] && grep -q "not '99999'" <<<"$out" || fail "TOVARIN_PORT=99999 was not refused: $out"

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Below the range the system hands out as the local ports of outgoing
# connections: a port there that nobody listens on can still be taken by one
# (a test beside this one connecting somewhere), and the service's bind fails.
read -r ephemeral _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || ephemeral=32768
low=10000
# A system that hands out nearly every port: any port, as before.
(( ephemeral - low > 1000 )) || { low=20000; ephemeral=60000; }
free_port() {
  for _ in $(seq 20); do
    candidate=$((low + RANDOM % (ephemeral - low)))
    port_free "$candidate" && { echo "$candidate"; return; }
  done
}
# A port found free can still be taken before the service binds it: another
# port is tried then.
for attempt in 1 2 3; do
  port=$(free_port)
  [[ -n $port ]] || { echo "no free port found: the run is not checked"; exit 0; }
  status=0
  out=$(run --port "$port" 2>&1) || status=$?
  [[ $status -ne 0 ]] && grep -q "Address already in use" <<<"$out" && continue
  break
done
[[ $status -eq 0 ]] || fail "a headless run on port $port failed: $out"
grep -q "The web service listens on 127.0.0.1:$port" <<<"$out" || fail "the service was not announced on $port: $out"
grep -Eq ' (POST|GET) /' "$scratch/tree/tovarin-server.log" ||
  fail "Tovarin's requests did not reach the service on $port: $(tail -n 20 "$scratch/tree/tovarin-server.log")"
port_free "$port" || fail "the service still listens on $port after the script ended"

# The user's own address stays: the script says Tovarin goes there.
mkdir -p "$XDG_DATA_HOME/org.tovarin.planner"
printf 'service_address = http://127.0.0.1:9\n' >"$XDG_DATA_HOME/org.tovarin.planner/UserDefaults.ini"
out=$(TOVARIN_FRAMES=3 TOVARIN_PORT=$port run 2>&1) || fail "a run with the user's own address failed: $out"
grep -q "Tovarin uses the service_address set in" <<<"$out" || fail "the user's own address was not named: $out"
grep -q 'service_address = http://127.0.0.1:9' "$XDG_DATA_HOME/org.tovarin.planner/UserDefaults.ini" ||
  fail "the user's setting was changed"
echo "ok"
