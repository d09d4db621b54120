#!/usr/bin/env bash
# Installs what is missing, builds the varnel host and creates the demo company in an SQLite
# file (default demo.db beside the checkout). Pass --replace to rebuild an existing one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEL_BUILD_DIR:-$root/build}
database=${VARNEL_DEMO_DB:-$root/demo.db}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target varnel
"$build/bin/varnel" db init --database "sqlite:$database" --demo "$@"
