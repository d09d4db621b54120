#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for SECONDS (default 10) over its seed corpus; fails on any crash, any
# sanitizer report and any broken property. Prints the executions of every target.
#   scripts/fuzz.sh [SECONDS]
# Inputs found to reach new code are kept in build-fuzz/corpus/<target>/ for the next run; a
# crashing input is written to build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-10}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" --fuzz
cmake -S "$root" -B "$build" -DVARNEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)"

targets=()
for dir in "$root"/tests/fuzz/corpus/*/; do
  targets+=("$(basename "$dir")")
done

mkdir -p "$build/artifacts" "$build/logs"
run() {
  local t=$1
  mkdir -p "$build/corpus/$t"
  # UBSan's reports end the run like a crash; a leak does too.
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    "$build/bin/${t}_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "$root/tests/fuzz/corpus/$t" \
    >"$build/logs/$t.log" 2>&1
}

# As many targets at once as there are processors.
declare -A pids=()
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= $(nproc))); do
    wait -n || true
  done
  run "$t" &
  pids[$t]=$!
done

failed=()
printf '%-20s %12s\n' target executions
for t in "${targets[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
  printf '%-20s %12s\n' "$t" "${execs:-?}"
  if ((status != 0)); then
    failed+=("$t")
  fi
done

if ((${#failed[@]} > 0)); then
  for t in "${failed[@]}"; do
    echo "---- $t failed; its log ($build/logs/$t.log) ends:" >&2
    tail -40 "$build/logs/$t.log" >&2
  done
  exit 1
fi
