#!/usr/bin/env bash
# GET of 10 KB account files against nginx serving the same bytes, measured
# the way a shared machine allows: the servers (tovarin-server and nginx, one
# after the other, each alone on the same CPUs) and wrk on disjoint CPU sets,
# the runs interleaved ROUNDS times, medians printed, with each server's CPU
# time per request (steadier than requests/s when other work shares the
# machine). Run by hand (never by CI); every request goes to 127.0.0.1 only.
# Needs wrk and nginx (run.sh installs them). A second build folder
# (OTHER_BUILD) is measured in the same interleaving, for a before/after
# comparison at one machine load; OTHER_ENV (e.g.
# "TOVARIN_SERVER_IO_THREADS=2") is the environment of that server only.
#
# Usage: [SERVER_CPUS=0-3] [CLIENT_CPUS=4-7] [ROUNDS=5] [OTHER_BUILD=DIR] [OTHER_ENV=...]
#        bench/service/get_ratio.sh BUILD_DIR [SECONDS] [CONNECTIONS]
set -euo pipefail
build=${1:?usage: get_ratio.sh BUILD_DIR [SECONDS] [CONNECTIONS]}
seconds=${2:-10}
connections=${3:-100}
server_cpus=${SERVER_CPUS:-0-3}
client_cpus=${CLIENT_CPUS:-4-7}
rounds=${ROUNDS:-5}
here=$(cd "$(dirname "$0")" && pwd)
command -v wrk >/dev/null && command -v nginx >/dev/null || { echo "wrk and nginx are needed (run.sh installs them)"; exit 1; }
server_n=$(taskset -c "$server_cpus" nproc)
client_n=$(taskset -c "$client_cpus" nproc)

work=$(mktemp -d /tmp/tovarin-getratio-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

export TOVARIN_SERVER_ACCOUNT_ACTIONS_PER_ADDRESS=100000
start_server() {  # name, build dir, [VAR=value ...]; writes $work/NAME.pid and .port
  local out="$work/$1.out"
  env "${@:3}" taskset -c "$server_cpus" "$2/server/tovarin-server" --listen 127.0.0.1:0 \
    --data "$work/$1.data" >"$out" 2>/dev/null &
  pids+=($!)
  echo $! >"$work/$1.pid"
  for _ in $(seq 100); do grep -q '^listening on' "$out" 2>/dev/null && break; sleep 0.1; done
  sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$out" >"$work/$1.port"
  [[ -s "$work/$1.port" ]] || { echo "$1 did not start"; exit 1; }
}

accounts=10 files=100
start_server server "$build"
python3 "$here/populate.py" 127.0.0.1 "$(cat "$work/server.port")" "$accounts" "$files" "$work/static"
names=(nginx server)
if [[ -n "${OTHER_BUILD:-}" ]]; then
  # shellcheck disable=SC2086
  start_server other "$OTHER_BUILD" ${OTHER_ENV:-}
  python3 "$here/populate.py" 127.0.0.1 "$(cat "$work/other.port")" "$accounts" "$files" "$work/static-other"
  names+=(other)
fi

nginx_port=$(($(cat "$work/server.port") + 1))
echo "$nginx_port" >"$work/nginx.port"
user_line=""; [[ $(id -u) -eq 0 ]] && user_line="user root;"
cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes $server_n;
daemon off;
pid $work/nginx.master;
error_log $work/nginx.error.log;
events { worker_connections 4096; }
http {
  access_log off;
  server { listen 127.0.0.1:$nginx_port; root $work/static; }
}
CONF
taskset -c "$server_cpus" nginx -c "$work/nginx.conf" -p "$work" &
pids+=($!)
echo $! >"$work/nginx.pid"
sleep 0.5

# The CPU time (user and system, clock ticks) of a process and its children.
cpu_ticks() {
  local total=0 pid
  for pid in $1 $(pgrep -P "$1" || true); do
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
  done
  echo "$total"
}

# name, script: appends "rps p50 p99 cpu" (ms; cpu: the server's CPU
# microseconds per request) to $work/NAME.
measure() {
  local out pid before after
  pid=$(cat "$work/$1.pid")
  before=$(cpu_ticks "$pid")
  out=$(BENCH_DIR=$here ACCOUNTS=$accounts FILES=$files taskset -c "$client_cpus" \
    wrk -t"$client_n" -c"$connections" -d"${seconds}s" --latency -s "$2" "http://127.0.0.1:$(cat "$work/$1.port")" 2>&1)
  after=$(cpu_ticks "$pid")
  if ! grep -q '^wrong replies: 0$' <<<"$out" || grep -q 'Non-2xx\|Socket errors' <<<"$out"; then
    echo "$1: wrong replies or errors:"; echo "$out"; exit 1
  fi
  awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    /Requests\/sec/ { rps = $2 } $1 == "50%" { p50 = ms($2) } $1 == "99%" { p99 = ms($2) }
    / requests in / { n = $1 }
    END { printf "%s %.3f %.3f %.1f\n", rps, p50, p99, (n > 0 ? ticks * 1e6 / hz / n : 0) }' <<<"$out" >>"$work/$1"
  printf '  %-8s %s\n' "$1" "$(tail -1 "$work/$1")"
}

echo "server CPUs $server_cpus ($server_n), wrk CPUs $client_cpus ($client_n threads), $connections connections, ${seconds}s runs, $rounds rounds"
for round in $(seq "$rounds"); do
  echo "round $round, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for name in "${names[@]}"; do
    script="$here/get.lua"; [[ $name == nginx ]] && script="$here/static.lua"
    measure "$name" "$script"
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
nginx_rps=$(cut -d' ' -f1 "$work/nginx" | median)
echo "medians of $rounds (load average after: $(cut -d' ' -f1-3 /proc/loadavg)):"
printf '  %-8s %10s %8s %8s %8s %12s\n' "" "req/s" "ratio" "p50 ms" "p99 ms" "CPU us/req"
for name in "${names[@]}"; do
  rps=$(cut -d' ' -f1 "$work/$name" | median)
  printf '  %-8s %10.0f %8.2f %8.2f %8.2f %12.1f\n' "$name" "$rps" \
    "$(awk -v a="$rps" -v b="$nginx_rps" 'BEGIN { print a / b }')" \
    "$(cut -d' ' -f2 "$work/$name" | median)" "$(cut -d' ' -f3 "$work/$name" | median)" \
    "$(cut -d' ' -f4 "$work/$name" | median)"
done
