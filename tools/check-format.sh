#!/usr/bin/env bash
# Checks that every C++ file git tracks is as clang-format leaves it (the
# house style of .clang-format). Usage: tools/check-format.sh [SOURCE-DIR]
# Fix what it names with `clang-format -i FILE`.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
command -v clang-format >/dev/null || { echo "clang-format is missing (Debian package clang-format)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "not in the house style (run clang-format -i on them): ${bad[*]}" >&2
  exit 1
fi
echo "${#files[@]} files in the house style"
