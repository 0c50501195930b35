#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get; otherwise it prints the apt-get line and stops.
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux locales clang-format)
# The clang build needs clang (`install-deps.sh clang`); the fuzz targets need
# it with libFuzzer (`install-deps.sh fuzz`); the naming check needs
# clang-tidy (`install-deps.sh naming`). The tests that open the exports in
# spreadsheet programs need Gnumeric (ssconvert) and LibreOffice Calc without
# its windows (`install-deps.sh readers`, which `make test` runs): without
# them those tests are skipped, except under CI (CI set or INVCTL_NO_SKIP=1),
# where they fail. The posting benchmark compares with ledger
# (`install-deps.sh bench`, which `make bench` runs).
case "${1:-}" in
  clang) packages+=(clang-16) ;;
  fuzz) packages+=(clang-16 libclang-rt-16-dev) ;;
  naming) packages+=(clang-tidy-16) ;;
  readers) packages+=(gnumeric libreoffice-calc-nogui) ;;
  bench) packages+=(ledger) ;;
esac
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  # Only the spreadsheet programs missing: the tests go on without them
  # (skipping the read-back tests) unless they are required.
  only_readers=1
  for p in "${missing[@]}"; do
    case "$p" in gnumeric | libreoffice-calc-nogui) ;; *) only_readers=0 ;; esac
  done
  if [ "${1:-}" = readers ] && [ $only_readers -eq 1 ] && [ "${INVCTL_NO_SKIP:-}" != 1 ]; then
    echo "(without them the spreadsheet read-back tests are skipped)"
    exit 0
  fi
  # Only ledger missing: the posting benchmark runs without its comparison.
  if [ "${1:-}" = bench ] && [ "${missing[*]}" = ledger ]; then
    echo "(without it the posting benchmark makes no comparison with ledger)"
    exit 0
  fi
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
