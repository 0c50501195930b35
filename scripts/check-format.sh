#!/usr/bin/env bash
# Every tracked C++ source and header must be as clang-format leaves it
# (the style is .clang-format at the root). Prints the files that differ.
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=${CLANG_FORMAT:-clang-format}
if ! command -v "$fmt" >/dev/null; then
  echo "check-format: $fmt not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
bad=$(git ls-files '*.cpp' '*.h' | xargs -P "$(nproc)" -n 20 "$fmt" --dry-run 2>&1 | grep -o '^[^:]*\.\(cpp\|h\)' | sort -u || true)
if [ -n "$bad" ]; then
  echo "Not formatted (run: clang-format -i <file>):"
  echo "$bad"
  exit 1
fi
echo "check-format: every tracked source is formatted"
