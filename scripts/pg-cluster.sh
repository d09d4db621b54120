#!/usr/bin/env bash
# Starts a throw-away PostgreSQL cluster on loopback for the tests and prints its URL.
# Usage: scripts/pg-cluster.sh start DIR PORT | stop DIR
set -euo pipefail

action=$1
dir=$(realpath -m "$2")
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [[ -z "$bindir" ]]; then
  echo "PostgreSQL is not installed" >&2
  exit 1
fi

# The server refuses to run as root: it runs under the postgres account then.
run=()
if [[ $(id -u) -eq 0 ]]; then
  run=(runuser -u postgres --)
  cd /
fi

case "$action" in
start)
  port=$3
  if [[ ! -f "$dir/PG_VERSION" ]]; then
    mkdir -p "$dir"
    if [[ $(id -u) -eq 0 ]]; then
      chown postgres "$dir"
    fi
    "${run[@]}" "$bindir/initdb" -D "$dir" -U varnel --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
  fi
  "${run[@]}" "$bindir/pg_ctl" -D "$dir" -w -l "$dir/server.log" \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null
  echo "postgresql://varnel@127.0.0.1:$port/postgres"
  ;;
stop)
  "${run[@]}" "$bindir/pg_ctl" -D "$dir" -m fast stop >/dev/null 2>&1 || true
  ;;
esac
