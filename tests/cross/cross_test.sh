#!/usr/bin/env bash
# The game on other kinds of machine, where long double is IEEE binary128 and
# the C library's maths are others: AArch64 Linux (Debian's
# g++-aarch64-linux-gnu, run under qemu-aarch64) and wasm32 (Emscripten, run
# under Node; skipped, 77, where Emscripten is not installed). Built by the
# project beside this script, each must give what the x86-64 build gives:
#   build       configures and builds BUILD-DIR/MACHINE
#   table       every case of the extended-precision table, bit for bit
#   recordings  every kept recording verifies, with the same report
#   soak        the same long random play ends in the same state (AArch64:
#               the soak's watchdog is a thread, which wasm32 has not here)
# Usage: cross_test.sh aarch64|wasm32 STEP SOURCE-DIR BUILD-DIR
set -euo pipefail
machine=$1
step=$2
src=$(cd "$3" && pwd)
build=$(cd "$4" && pwd)
cross=$build/$machine

case $machine in
    aarch64)
        for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
            command -v "$tool" >/dev/null ||
                { echo "$tool is missing: tools/install-deps.sh test installs it" >&2; exit 1; }
        done
        configure=(cmake -DCMAKE_TOOLCHAIN_FILE="$src/cmake/aarch64-linux-gnu.cmake")
        program=""
        run() { qemu-aarch64 -L /usr/aarch64-linux-gnu "$@"; }
        ;;
    wasm32)
        command -v emcmake >/dev/null || { echo "Emscripten is not installed"; exit 77; }
        # Debian's Emscripten runs its JavaScript optimiser on the system's
        # node, which finds the modules it needs through NODE_PATH.
        export NODE_PATH=/usr/share/nodejs
        configure=(emcmake cmake)
        program=.js
        run() { node "$@"; }
        ;;
    *)
        echo "usage: $0 aarch64|wasm32 build|table|recordings|soak SOURCE-DIR BUILD-DIR" >&2
        exit 2
        ;;
esac

# The two outputs must be the same; the first differences are shown.
same() {
    if ! cmp -s "$1" "$2"; then
        echo "x86-64 ($1) and $machine ($2) differ:" >&2
        diff "$1" "$2" | head -20 >&2
        exit 1
    fi
}

case $step in
    build)
        "${configure[@]}" -S "$src/tests/cross" -B "$cross" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        cmake --build "$cross" -j2
        ;;
    table)
        "$build/tests/zelko-extended-table" >"$cross/table.x86-64"
        run "$cross/zelko-extended-table$program" >"$cross/table.$machine"
        same "$cross/table.x86-64" "$cross/table.$machine"
        echo "$(wc -l <"$cross/table.x86-64") cases alike"
        ;;
    recordings)
        # The replay reads ZELKO.PIC from the folder it runs in.
        cd "$build"
        for recording in "$src"/tests/recordings/*.zrec; do
            name=$(basename "$recording" .zrec)
            ./zelko-replay --verify "$recording" | grep -v '^replayed in' >"$cross/$name.x86-64"
            run "$cross/zelko-replay$program" --verify "$recording" | grep -v '^replayed in' >"$cross/$name.$machine"
            same "$cross/$name.x86-64" "$cross/$name.$machine"
            echo "$name: $(grep 'state hash' "$cross/$name.$machine")"
        done
        ;;
    soak)
        cd "$build"
        # The line of counts without its times, and the state hash.
        counts() { sed -E 's/ in [0-9.]+ s \([0-9]+ frames\/s\)//'; }
        ./tests/zelko-soak --frames 40000 | counts >"$cross/soak.x86-64"
        run "$cross/zelko-soak$program" --frames 40000 | counts >"$cross/soak.$machine"
        same "$cross/soak.x86-64" "$cross/soak.$machine"
        cat "$cross/soak.$machine"
        ;;
    *)
        echo "usage: $0 aarch64|wasm32 build|table|recordings|soak SOURCE-DIR BUILD-DIR" >&2
        exit 2
        ;;
esac
