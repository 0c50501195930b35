#!/usr/bin/env bash
# The naming check: clang-tidy's identifier naming, with the rules of
# .clang-tidy at the root, over every project source file the build in $1
# compiles (its compile_commands.json), one clang-tidy per core.
# Compiler warnings are left to the builds (-w): this run judges names only.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: check-naming.sh BUILD_DIR}
tidy=${CLANG_TIDY:-clang-tidy-16}
runner=${RUN_CLANG_TIDY:-run-clang-tidy-16}
folders='platform|launcher|common|shell|maintenance|entry|posting|reports|exchange|app|tests|bench|fuzz|tools'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$runner" -clang-tidy-binary "$(command -v "$tidy")" -p "$build" -j "$(nproc)" -quiet \
  -extra-arg=-w "^$src/($folders)/" >"$log" 2>&1; then
  grep -E 'error:|warning:' "$log" | sort -u
  echo "names that break the naming of the design (see .clang-tidy)"
  exit 1
fi
echo "naming kept in $(grep -c -- "-p=$build" "$log" || true) files"
