#!/usr/bin/env bash
# Load measurement of tovarin-server over loopback, run by hand (never by CI):
# sign-in, the download list, GETs of 10 KB account files, uploads only, and a
# mixed run of all of them, side by side with nginx serving the same files
# statically (the GET figure is printed with its ratio to nginx's). Every
# reply of every run is checked by its text, and every acknowledged upload is
# looked up afterwards. Last, 10,000 idle keep-alive connections are held and
# the server's memory reported. Needs wrk and nginx (Debian: wrk,
# nginx-light): this script installs them when they are missing (they are
# the measurement's tools, never the project's packages). Every request goes
# to 127.0.0.1 only.
# STORE=postgresql runs the service on a throw-away PostgreSQL cluster (Unix
# socket only) instead of SQLite. On a shared machine, SERVER_CPUS and
# CLIENT_CPUS (taskset lists, e.g. 0-3 and 4-7) pin the servers (ours and
# nginx alike) and wrk to disjoint CPUs; get_ratio.sh repeats the GET
# comparison alone, interleaved, with medians.
#
# Usage: [STORE=sqlite|postgresql] [SERVER_CPUS=...] [CLIENT_CPUS=...]
#        bench/service/run.sh BUILD_DIR [SECONDS] [CONNECTIONS]
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [SECONDS] [CONNECTIONS]}
seconds=${2:-10}
connections=${3:-100}
server="$build/server/tovarin-server"
here=$(cd "$(dirname "$0")" && pwd)
missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v nginx >/dev/null || missing+=(nginx-light)
if ((${#missing[@]})); then
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo=sudo
  # The package's own nginx service is not wanted, only the one started below:
  # a policy that refuses service starts is put in place while installing,
  # unless the machine has one already.
  policy=/usr/sbin/policy-rc.d own_policy=""
  if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null && $sudo chmod +x "$policy" && own_policy=1
  fi
  status=0
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}" >/dev/null || status=$?
  [[ -n "$own_policy" ]] && $sudo rm -f "$policy"
  ((status == 0)) || { echo "cannot install ${missing[*]}"; exit 1; }
fi

server_pin=(); client_pin=()
[[ -n "${SERVER_CPUS:-}" ]] && server_pin=(taskset -c "$SERVER_CPUS")
[[ -n "${CLIENT_CPUS:-}" ]] && client_pin=(taskset -c "$CLIENT_CPUS")
client_threads=4
[[ -n "${CLIENT_CPUS:-}" ]] && client_threads=$(taskset -c "$CLIENT_CPUS" nproc)

work=$(mktemp -d /tmp/tovarin-bench-XXXXXX)
server_pid=""; nginx_pid=""; store=${STORE:-sqlite}
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [[ "$store" == postgresql ]] && bash "$here/../../tests/server/postgres-cluster.sh" stop "$work/pg.state" || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

if [[ "$store" == postgresql ]]; then
  TOVARIN_PG_DURABLE=1 bash "$here/../../tests/server/postgres-cluster.sh" start "$work/pg.state" >/dev/null
  socket=$(cat "$work/pg.state")
  psql -q "host=$socket user=postgres dbname=postgres" -c "CREATE DATABASE tovarin_bench"
  export TOVARIN_SERVER_STORE=postgresql TOVARIN_SERVER_DATABASE="host=$socket user=postgres dbname=tovarin_bench"
fi

# The service with its production password cost; every bench account comes
# from one address, so registrations from it are not limited here.
export TOVARIN_SERVER_ACCOUNT_ACTIONS_PER_ADDRESS=100000
# Idle connections are kept a minute, so that the last run can hold 10,000
# of them while it opens them (the throughput runs never idle).
export TOVARIN_SERVER_KEEP_ALIVE_SECONDS=60 TOVARIN_SERVER_HEAD_TIMEOUT_SECONDS=61
"${server_pin[@]}" "$server" --listen 127.0.0.1:0 --data "$work/data" >"$work/server.out" 2>/dev/null &
server_pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
[[ -n "$port" ]] || { echo "server did not start"; exit 1; }

# Accounts and their files (100 files of 10 KB each), also written for nginx.
accounts=10 files=100 uploaders=100
python3 "$here/populate.py" 127.0.0.1 "$port" "$accounts" "$files" "$work/static" "$uploaders"
key=$(python3 "$here/populate.py" --key)

# nginx serving the same bytes, a worker per core it may use (as the
# server's I/O threads with SQLite).
nginx_port=$((port + 1))
user_line=""; [[ $(id -u) -eq 0 ]] && user_line="user root;"
cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes $("${server_pin[@]}" nproc);
daemon off;
pid $work/nginx.pid;
error_log $work/nginx.error.log;
events { worker_connections 4096; }
http {
  access_log off;
  server { listen 127.0.0.1:$nginx_port; root $work/static; }
}
CONF
"${server_pin[@]}" nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
sleep 0.5

# The CPU time (user + system, in clock ticks) a process has used so far.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

rps=""
run() {  # name, script, url, [note]
  local out before
  mkdir -p "$work/acks"
  before=$(cpu_ticks "$server_pid")
  out=$(BENCH_DIR=$here ACCOUNTS=$accounts FILES=$files UPLOAD_ACCOUNTS=$uploaders ACKS="$work/acks" KEY=$key "${client_pin[@]}" wrk -t"$client_threads" -c"$connections" -d"${seconds}s" --latency -s "$2" "$3" 2>&1)
  local p99 requests cpu=""
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  # The server's CPU time per request (steadier than the rate on a shared
  # machine); not for the nginx run, which the server takes no part in.
  if [[ "$3" == *":$port" && -n "$requests" && "$requests" -gt 0 ]]; then
    cpu=$(awk -v t="$(($(cpu_ticks "$server_pid") - before))" -v hz="$(getconf CLK_TCK)" -v n="$requests" \
      'BEGIN {printf "CPU %6.1f us/req   ", t * 1e6 / hz / n}')
  fi
  local errors
  errors=$(awk '/Non-2xx|Socket errors|wrong repl|first wrong/ {print}' <<<"$out" | tr '\n' ' ')
  printf '%-34s %12s req/s   p99 %8s   %s%s%s\n' "$1" "$rps" "$p99" "$cpu" "${4:-}" "$errors"
}

echo "tovarin-server ($store) on 127.0.0.1:$port, nginx on 127.0.0.1:$nginx_port; ${connections} connections, ${seconds}s each; server CPUs ${SERVER_CPUS:-any}, wrk CPUs ${CLIENT_CPUS:-any}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
run "sign-in (login)" "$here/login.lua" "http://127.0.0.1:$port"
run "file list (download)" "$here/list.lua" "http://127.0.0.1:$port"
run "nginx: GET the same 10 KB files" "$here/static.lua" "http://127.0.0.1:$nginx_port"
nginx_rps=$rps
run "GET 10 KB account file" "$here/get.lua" "http://127.0.0.1:$port"
get_rps=$rps
printf '%-34s %12s\n' "GET: ratio to nginx" "$(awk -v a="$get_rps" -v b="$nginx_rps" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
run "upload only (new 1 KB files)" "$here/upload.lua" "http://127.0.0.1:$port"
run "mixed: sign-in, list, upload, GET" "$here/mixed.lua" "http://127.0.0.1:$port"
python3 "$here/check_uploads.py" 127.0.0.1 "$port" "$work/acks" "$uploaders"
python3 "$here/idle.py" "$port" "$server_pid" 10000 60
echo "load average after the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
