#!/usr/bin/env bash
# Installs what is missing, builds, starts a PostgreSQL cluster on loopback and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEL_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

pgdir=$build/pg
port=${VARNEL_TEST_PG_PORT:-54329}
"$root/scripts/pg-cluster.sh" stop "$pgdir"
export VARNEL_TEST_PG
VARNEL_TEST_PG=$("$root/scripts/pg-cluster.sh" start "$pgdir" "$port")
trap '"$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT

cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 300
