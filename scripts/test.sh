#!/usr/bin/env bash
# Installs what is missing, builds, starts a PostgreSQL cluster on loopback and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEL_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_STATEMENT_FAULTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# The cluster lives outside the checkout: the server's own account must reach its folder.
pgdir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-pg.XXXXXX")
port=${VARNEL_TEST_PG_PORT:-54329}
trap '"$root/scripts/pg-cluster.sh" stop "$pgdir"; rm -rf "$pgdir"' EXIT
export VARNEL_TEST_PG
VARNEL_TEST_PG=$("$root/scripts/pg-cluster.sh" start "$pgdir" "$port")

# The window tests (gui_tests) start an X server and a window manager of their own per test,
# on a display the server picks free: nothing on this machine's screen is touched.
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 300

# The benchmark at a small size, as a smoke test of its command (not timed): run and reference
# must write the same novelties on both databases.
QT_LOGGING_RULES="*.warning=false" "$build/bin/varnel_bench" --teachers 300 --history 12

# The Debian package: a Release build of the product in a folder of its own, checked, installed
# into a scratch root and run from there alone on both databases (the cluster above).
"$root/scripts/package.sh"

# The fuzz targets, a short run each: in CI, or locally when VARNEL_FUZZ_SECONDS is set.
if [[ "${CI:-}" == "true" || -n "${VARNEL_FUZZ_SECONDS:-}" ]]; then
  "$root/scripts/fuzz.sh" "${VARNEL_FUZZ_SECONDS:-10}"
fi
