#!/usr/bin/env bash
# Builds the Debian package from a Release build of the product alone (no tests, benchmarks or
# fuzzing) in build-package/, checks it and runs it from its installed tree alone:
#   - lintian reports no error (its other tags are printed);
#   - the file list holds the installation and nothing of the tests, benchmarks or fuzzing;
#   - no RUNPATH names the build or source tree: every entry is relative to $ORIGIN (readelf -d);
#   - unpacked into a scratch root (dpkg -x) with the build folder moved away, it creates the demo
#     school and runs the month over it on SQLite and PostgreSQL (VARNEL_TEST_PG, else a cluster
#     of its own), and opens the window offscreen;
#   - each manual page reads with `man -l` without warnings, the completion passes `bash -n` and
#     completes; the units and the cron line name the installed program.
# Prints the package's path and how long each step took. VARNEL_PACKAGE_BUILD_DIR chooses another
# build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEL_PACKAGE_BUILD_DIR:-$root/build-package}
started=$SECONDS
step() {
  printf '== %s (%ds)\n' "$1" $((SECONDS - started))
}
fail() {
  echo "package.sh: $*" >&2
  exit 1
}

"$root/scripts/install-deps.sh" --package

step "Release build of the product in $build"
# Debian's hardening flags (dpkg-buildflags), without debugging information: the package is
# stripped. CMake reads no CPPFLAGS, so they go with the compiler's flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
cxxflags="$(cd "$root" && dpkg-buildflags --get CPPFLAGS) $(cd "$root" && dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=OFF \
  -DVARNEL_STATEMENT_FAULTS=OFF -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)"

step "Debian package"
rm -f "$build"/varnel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/varnel_*.deb)
deb=${debs[0]}
[[ ${#debs[@]} -eq 1 && -f "$deb" ]] || fail "cpack wrote no package"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

step "lintian"
# Root is fine here: lintian only unpacks the package.
status=0
tags=$(lintian --fail-on error --display-level '>=info' "$deb" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$tags" || true
((status == 0)) || fail "lintian reports an error in $deb"

step "File list"
files=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for wanted in /usr/bin/varnel /usr/lib/varnel/VAvAzeva.odvl /usr/lib/varnel/libvarnel_runtime.so \
  /usr/lib/varnel/libvarnel_core.so /usr/lib/varnel/libvarnel_data.so \
  /usr/lib/varnel/libvarnel_report.so /usr/lib/varnel/libvarnel_framework.so \
  /usr/share/varnel/schema/sqlite.sql /usr/share/varnel/schema/postgresql.sql \
  /usr/share/varnel/schema/mssql.sql /usr/share/varnel/schema/oracle.sql \
  /usr/share/varnel/report/rpt_errores.json /usr/share/varnel/report/rpt_registro.json \
  /usr/share/doc/varnel/copyright /usr/share/doc/varnel/changelog.gz \
  /usr/share/doc/varnel/examples/Textos.ini /usr/share/doc/varnel/examples/varnel-mensual.cron \
  /usr/lib/systemd/user/varnel-mensual.service /usr/lib/systemd/user/varnel-mensual.timer \
  /usr/share/man/man1/varnel.1.gz /usr/share/man/man1/varnel-gui.1.gz \
  /usr/share/man/man1/varnel-run.1.gz /usr/share/man/man1/varnel-db.1.gz \
  /usr/share/bash-completion/completions/varnel /usr/share/applications/varnel.desktop \
  /usr/share/icons/hicolor/scalable/apps/varnel.svg; do
  grep -qxF "$wanted" <<<"$files" || fail "the package lacks $wanted"
done
if unwanted=$(grep -E 'test|bench|fuzz|gtest|gmock|rapidcheck|_helper|/include/|\.a$' <<<"$files"); then
  fail "the package holds what only tests use:"$'\n'"$unwanted"
fi
# The texts file is the site's: the package brings an example and never writes /etc.
if grep -q '^/etc/' <<<"$files"; then
  fail "the package writes into /etc"
fi
echo "$(grep -vc '/$' <<<"$files") files, nothing of the tests"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/varnel-package.XXXXXX")
moved=""
pgdir=""
pgdb=""
cleanup() {
  if [[ -n "$pgdb" ]]; then
    psql "$VARNEL_TEST_PG" -qAt -c "DROP DATABASE IF EXISTS $pgdb" >/dev/null 2>&1 || true
  fi
  if [[ -n "$pgdir" ]]; then
    "$root/scripts/pg-cluster.sh" stop "$pgdir"
    rm -rf "$pgdir"
  fi
  if [[ -n "$moved" && -d "$moved" ]]; then
    mv "$moved" "$build"
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

step "Unpacked into $scratch/root"
dpkg -x "$deb" "$scratch/root"
P=$scratch/root/usr
varnel=$P/bin/varnel

while IFS= read -r elf; do
  paths=$(readelf -d "$elf" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  IFS=: read -ra entries <<<"$paths"
  for entry in "${entries[@]}"; do
    [[ "$entry" == '$ORIGIN'* && "$entry" != *"$build"* && "$entry" != *"$root"* ]] ||
      fail "$elf has the RUNPATH entry '$entry'"
  done
  printf '%-32s RUNPATH %s\n' "${elf#"$P"/}" "${paths:-(none)}"
done < <(find "$P" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print | sort)
[[ $(readelf -d "$varnel" | grep -c 'RUNPATH.*\$ORIGIN/../lib/varnel') -eq 1 ]] ||
  fail "varnel does not look for its libraries in ../lib/varnel"
if (($(nm -D --defined-only "$P/lib/varnel/libvarnel_data.so" | grep -c StatementFaults || true) > 0)); then
  fail "the package's data services carry the statement-fault hook"
fi

# From here on nothing of the build may serve: the folder is moved away, no variable points at a
# library, a plug-in or a setting of the user's.
moved="$build.moved-$$"
mv "$build" "$moved"
unset LD_LIBRARY_PATH QT_PLUGIN_PATH VARNEL_TEXTS_ROOT VARNEL_DB_PASSWORD
export XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/runtime VARNEL_LOCALE=es_CO
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$scratch"
if ldd "$varnel" "$P"/lib/varnel/*.so "$P/lib/varnel/VAvAzeva.odvl" | grep -E '^\s' |
  grep -E 'not found|libvarnel|VAvAzeva' | grep -v "=> $scratch/root/"; then
  fail "a library of the package is not found inside the installed tree"
fi

# The demo school's November of 2026: a month of its school year, whatever today is.
run_demo() {
  local name=$1 url=$2
  step "From the installed tree: the demo on $name"
  "$varnel" db init --database "$url" --demo --year 2026 </dev/null
  local status=0
  "$varnel" run --database "$url" --company 1 --user DEMO --date 30/11/2026 --weeks 4 \
    --validate-weeks --subsidy --register "$scratch/registro-$name.csv" \
    --report "$scratch/errores-$name.pdf" </dev/null >"$scratch/run-$name.txt" || status=$?
  tail -3 "$scratch/run-$name.txt"
  # 3: the demo school has logged problems on purpose.
  ((status == 0 || status == 3)) || fail "varnel run on $name ended with $status"
  (($(wc -l <"$scratch/registro-$name.csv") > 1)) || fail "the run on $name wrote no novelty"
}
run_demo SQLite "sqlite:$scratch/demo.db"

if [[ -z "${VARNEL_TEST_PG:-}" ]]; then
  pgdir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-pg.XXXXXX")
  export VARNEL_TEST_PG
  VARNEL_TEST_PG=$("$root/scripts/pg-cluster.sh" start "$pgdir" "${VARNEL_PACKAGE_PG_PORT:-54349}")
fi
pgdb=varnel_package_$$
psql "$VARNEL_TEST_PG" -qAt -v ON_ERROR_STOP=1 -c "CREATE DATABASE $pgdb" >/dev/null
run_demo PostgreSQL "${VARNEL_TEST_PG%/*}/$pgdb"

step "From the installed tree: the window, offscreen"
QT_QPA_PLATFORM=offscreen "$varnel" gui --database "sqlite:$scratch/demo.db" --company 1 \
  --user DEMO --screenshot "$scratch/window.png" </dev/null
[[ -s "$scratch/window.png" ]] || fail "varnel gui drew no window"

step "Manual pages, completion, units"
for page in "$P"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$page: $warnings"
  text=$(man -l "$page")
  [[ "$text" == *NAME* ]] || fail "man -l $page shows no page"
  echo "$(basename "$page"): $(sed -n '/^NAME/{n;s/^ *//;p;q}' <<<"$text")"
done
completion=$P/share/bash-completion/completions/varnel
bash -n "$completion"
# Each case: the words typed, then what the completion must offer.
complete_words() {
  PATH="$P/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    _varnel varnel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "${COMPREPLY[*]}"' _ "$completion" "$@"
}
check_completion() {
  local expected=$1
  shift
  local got
  got=$(complete_words "$@")
  [[ "$got" == "$expected" ]] || fail "completing '$*' offers '$got', not '$expected'"
}
check_completion "gui run db" varnel ""
check_completion "--validate-weeks" varnel run --va
check_completion "last-day-of-month last-day-of-ended-month" varnel run --date last
check_completion "init" varnel db ""
check_completion "--demo" varnel db init --de
echo "completion: commands, options from --help, date words"
for unit in "$P"/lib/systemd/user/varnel-mensual.service "$P"/share/doc/varnel/examples/varnel-mensual.cron; do
  # A unit's line may go on after a backslash.
  sed -e ':a' -e '/\\$/{N;s/\\\n//;ba}' "$unit" |
    grep -c '/usr/bin/varnel run .*--date last-day-of-ended-month' >/dev/null ||
    fail "$unit does not run /usr/bin/varnel with --date last-day-of-ended-month"
done
grep -qx 'Exec=/usr/bin/varnel gui' "$P/share/applications/varnel.desktop" ||
  fail "the desktop entry does not start /usr/bin/varnel gui"

step "Done: $deb"
