#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (--tests adds PostgreSQL and, for the
# window tests, an X server, a window manager and xdotool; --fuzz clang and libFuzzer); installs
# nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake git
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc unixodbc-dev
  libgtest-dev libgmock-dev libbenchmark-dev librapidcheck-dev
  fonts-liberation poppler-utils qt6-translations-l10n
)
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=(postgresql xvfb openbox xdotool) ;;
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
