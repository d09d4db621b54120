#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (--tests adds PostgreSQL, what the
# package's checks use and, for the window tests, an X server, a window manager and xdotool;
# --package the same; --fuzz clang and libFuzzer); installs nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake git
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc unixodbc-dev libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev librapidcheck-dev
  fonts-liberation poppler-utils qt6-translations-l10n
  help2man file
)
# PostgreSQL for the tests; lintian, man and bash-completion for the package's checks.
test_packages=(lintian man-db bash-completion postgresql xvfb openbox xdotool)
for arg in "$@"; do
  case "$arg" in
    --tests | --package) packages+=("${test_packages[@]}") ;;
    --fuzz) packages+=(clang-14 libfuzzer-14-dev) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
