#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL server for the server tests: a
# cluster in a temporary directory, reachable only through a Unix socket in
# that directory (no TCP), trusted local sign-in. As root, the PostgreSQL
# programs run as the unprivileged user "nobody", since initdb refuses root.
#
# Usage: postgres-cluster.sh start STATE_FILE   (writes the socket directory to STATE_FILE)
#        postgres-cluster.sh stop STATE_FILE
# Fails loudly when PostgreSQL is missing or does not start. With
# TOVARIN_PG_DURABLE=1 (load runs) commits are flushed to disk as in production.
set -euo pipefail
action=${1:?usage: postgres-cluster.sh start|stop STATE_FILE}
state=${2:?usage: postgres-cluster.sh start|stop STATE_FILE}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [[ -z "$bindir" || ! -x "$bindir/initdb" ]]; then
  echo "postgres-cluster: no PostgreSQL server programs under /usr/lib/postgresql/*/bin (Debian package postgresql)" >&2
  exit 1
fi

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  local dir=$1
  [[ -d "$dir" ]] || return 0
  if [[ -f "$dir/db/postmaster.pid" ]]; then
    as_owner "$bindir/pg_ctl" -D "$dir/db" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "$action" in
  start)
    # A cluster left by an interrupted run goes first.
    if [[ -f "$state" ]]; then stop_cluster "$(cat "$state")"; rm -f "$state"; fi
    dir=$(mktemp -d /tmp/tovarin-pg-XXXXXX)
    [[ $(id -u) -eq 0 ]] && chown nobody:nogroup "$dir"
    if ! as_owner "$bindir/initdb" -D "$dir/db" -A trust -U postgres -E UTF8 --locale=C -N >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      rm -rf "$dir"
      exit 1
    fi
    # No TCP; the socket sits in the temporary directory. Durability is not
    # needed for a test database.
    durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [[ "${TOVARIN_PG_DURABLE:-0}" == 1 ]] && durability=""
    if ! as_owner "$bindir/pg_ctl" -D "$dir/db" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses= -k $dir $durability -c max_connections=500" \
        start >/dev/null; then
      cat "$dir/server.log" >&2 || true
      stop_cluster "$dir"
      exit 1
    fi
    echo "$dir" >"$state"
    echo "postgres-cluster: running with its socket in $dir"
    ;;
  stop)
    if [[ -f "$state" ]]; then stop_cluster "$(cat "$state")"; rm -f "$state"; fi
    ;;
  *)
    echo "usage: postgres-cluster.sh start|stop STATE_FILE" >&2
    exit 2
    ;;
esac
