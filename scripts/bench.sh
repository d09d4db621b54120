#!/usr/bin/env bash
# Builds, starts a throw-away PostgreSQL cluster (unless VARNEL_TEST_PG names one) and runs the
# scale benchmark; arguments go to varnel_bench (--teachers 1000,3000,10000 --history 12
# --verbose ...). `bench.sh district ...` runs the district benchmark, varnel_district_bench
# (--companies 8 --teachers 1250 --jobs 1,2,4,8 --sqlite ...), instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEL_BUILD_DIR:-$root/build}
bench=varnel_bench
if [[ "${1:-}" == district ]]; then
    bench=varnel_district_bench
    shift
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target "$bench" >/dev/null

if [[ -z "${VARNEL_TEST_PG:-}" ]]; then
    pgdir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-pg.XXXXXX")
    trap '"$root/scripts/pg-cluster.sh" stop "$pgdir"; rm -rf "$pgdir"' EXIT
    export VARNEL_TEST_PG
    VARNEL_TEST_PG=$("$root/scripts/pg-cluster.sh" start "$pgdir" "${VARNEL_BENCH_PG_PORT:-54339}")
fi
QT_LOGGING_RULES="*.warning=false" "$build/bin/$bench" "$@"
