#!/usr/bin/env bash
# The game's floors compute in Extended (src/state/extended.h) and in nothing
# that rounds differently from one kind of machine to another: no long
# double, no floating constant with L, no maths from the C library.
# Usage: game_arithmetic_test.sh SOURCE-DIR
set -euo pipefail
cd "$1/src"
pattern='long double|([0-9]\.[0-9]*|\.[0-9]+|[0-9][eE][-+]?[0-9]+)[lL]\b'
pattern+='|\b(sin|cos|tan|atan2?|exp|log|pow|hypot|sqrt|fabs|fma)[fl]?\('
found=$(grep -rnE "$pattern" state gfx render match shell | grep -v '^state/extended\.h:' |
    grep -vE '^[^:]+:[0-9]+:\s*//' || true)
if [ -n "$found" ]; then
    echo "the game computes in Extended only (Sqrt, Fabs, constants like 0.99_ext):" >&2
    echo "$found" >&2
    exit 1
fi
echo "the game computes in Extended only"
