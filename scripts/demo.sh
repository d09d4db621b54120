#!/usr/bin/env bash
# Installs what is missing, builds everything, creates the demo school in an SQLite file when it
# is absent and runs the timetable-to-novelties process over it with week validation and the
# transport subsidy: prints each logged entry and the final message, writes the error report as
# PDF and a picture of the process window.
#
# The month is the latest one of the demo's school year (February to November) that has ended:
# November in December and January (and in February, before a month of the new year has ended),
# else the month before this one. The demo database is built for that school year, so the month
# always has timetable lines.
#
# The demo builds in a folder of its own (build-demo), apart from the tests' build: the
# product as shipped, without the tests' statement-fault hook.
#
# Pass --replace to rebuild the demo database. VARNEL_DEMO_BUILD_DIR, VARNEL_DEMO_DB and
# VARNEL_DEMO_REPORT choose other places.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEL_DEMO_BUILD_DIR:-$root/build-demo}

replace=()
for argument in "$@"; do
  case "$argument" in
    --replace) replace=(--replace) ;;
    *) echo "demo.sh: unknown argument '$argument' (only --replace is taken)" >&2; exit 2 ;;
  esac
done

this_month=$((10#$(date +%m)))
year=$(date +%Y)
if ((this_month == 12)); then
  month=11
elif ((this_month <= 2)); then
  month=11
  year=$((year - 1))
else
  month=$((this_month - 1))
fi
last_day=$(date -d "$year-$(printf %02d "$month")-01 +1 month -1 day" +%d)
month_name=$(LC_ALL=C date -d "$year-$(printf %02d "$month")-01" +%B)
database=${VARNEL_DEMO_DB:-$root/demo-$year.db}
report=${VARNEL_DEMO_REPORT:-$root/errores-$year-$(printf %02d "$month").pdf}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_STATEMENT_FAULTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
varnel=$build/bin/varnel

if [[ ! -e "$database" || ${#replace[@]} -gt 0 ]]; then
  "$varnel" db init --database "sqlite:$database" --demo --year "$year" "${replace[@]}"
else
  echo "Using the demo database $database (pass --replace to rebuild it)."
fi

# The Colombian school's regional format: day/month/year.
export VARNEL_LOCALE=es_CO
date_text="$last_day/$(printf %02d "$month")/$year"
echo "Processing $month_name $year, the latest month of the school year that has ended:" \
  "process date $date_text, 4 weeks, week validation and transport subsidy."
status=0
"$varnel" run --database "sqlite:$database" --company 1 --user DEMO --date "$date_text" \
  --weeks 4 --validate-weeks --subsidy --report "$report" || status=$?

QT_QPA_PLATFORM=offscreen "$varnel" gui --database "sqlite:$database" --company 1 --user DEMO \
  --screenshot "$build/process-window.png" && echo "Picture of the process window: $build/process-window.png"

# 3 is the run that ended with logged problems: the demo school has some on purpose.
if ((status == 0 || status == 3)); then
  exit 0
fi
exit "$status"
