#!/usr/bin/env bash
# The extended-precision table on wasm32, where long double is IEEE binary128
# and the game computes with SoftExtended: built with Emscripten for Node, it
# must print what the x86-64 build prints, case for case. Skipped (77) where
# Emscripten is not installed.
# Usage: wasm_test.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
out=$build/wasm32
command -v em++ >/dev/null || { echo "Emscripten (em++) is not installed"; exit 77; }
mkdir -p "$out"

# Debian's em++ runs its JavaScript optimiser on the system's node, which
# finds the modules it needs through NODE_PATH. The wasm goes inside the
# script (SINGLE_FILE): Node's own fetch cannot load it from a path.
NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O2 -Wall -Wextra -I"$src/src" -I"$src/tests" \
    "$src/tests/cross/extended_table.cpp" -sENVIRONMENT=node -sSINGLE_FILE -o "$out/zelko-extended-table.js"

"$build/tests/zelko-extended-table" >"$out/table.x86-64"
node "$out/zelko-extended-table.js" >"$out/table.wasm32"
if ! cmp -s "$out/table.x86-64" "$out/table.wasm32"; then
    echo "x86-64 and wasm32 differ:" >&2
    diff "$out/table.x86-64" "$out/table.wasm32" | head -20 >&2
    exit 1
fi
echo "$(wc -l <"$out/table.x86-64") cases alike"
