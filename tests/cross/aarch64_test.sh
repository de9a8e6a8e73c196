#!/usr/bin/env bash
# The game on 64-bit ARM Linux, where long double is IEEE binary128 and the C
# library's maths are others: cross-built with Debian's g++-aarch64-linux-gnu
# (tests/cross/CMakeLists.txt) and run under qemu-aarch64, it must give what
# the x86-64 build gives.
#   build       configures and builds BUILD-DIR/aarch64
#   table       every case of the extended-precision table, bit for bit
#   recordings  every kept recording verifies, with the same report
#   soak        the same long random play ends in the same state
# Usage: aarch64_test.sh STEP SOURCE-DIR BUILD-DIR
set -euo pipefail
step=$1
src=$(cd "$2" && pwd)
build=$(cd "$3" && pwd)
cross=$build/aarch64

arm() { qemu-aarch64 -L /usr/aarch64-linux-gnu "$@"; }

# The two outputs must be the same; the first differences are shown.
same() {
    if ! cmp -s "$1" "$2"; then
        echo "x86-64 ($1) and AArch64 ($2) differ:" >&2
        diff "$1" "$2" | head -20 >&2
        exit 1
    fi
}

case $step in
    build)
        for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
            command -v "$tool" >/dev/null ||
                { echo "$tool is missing: tools/install-deps.sh test installs it" >&2; exit 1; }
        done
        cmake -S "$src/tests/cross" -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/aarch64-linux-gnu.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        cmake --build "$cross" -j2
        ;;
    table)
        "$build/tests/zelko-extended-table" >"$cross/table.x86-64"
        arm "$cross/zelko-extended-table" >"$cross/table.aarch64"
        same "$cross/table.x86-64" "$cross/table.aarch64"
        echo "$(wc -l <"$cross/table.x86-64") cases alike"
        ;;
    recordings)
        # The replay reads ZELKO.PIC from the folder it runs in.
        cd "$build"
        for recording in "$src"/tests/recordings/*.zrec; do
            name=$(basename "$recording" .zrec)
            ./zelko-replay --verify "$recording" | grep -v '^replayed in' >"$cross/$name.x86-64"
            arm "$cross/zelko-replay" --verify "$recording" | grep -v '^replayed in' >"$cross/$name.aarch64"
            same "$cross/$name.x86-64" "$cross/$name.aarch64"
            echo "$name: $(grep 'state hash' "$cross/$name.aarch64")"
        done
        ;;
    soak)
        cd "$build"
        # The line of counts without its times, and the state hash.
        counts() { sed -E 's/ in [0-9.]+ s \([0-9]+ frames\/s\)//'; }
        ./tests/zelko-soak --frames 40000 | counts >"$cross/soak.x86-64"
        arm "$cross/zelko-soak" --frames 40000 | counts >"$cross/soak.aarch64"
        same "$cross/soak.x86-64" "$cross/soak.aarch64"
        cat "$cross/soak.aarch64"
        ;;
    *)
        echo "usage: $0 build|table|recordings|soak SOURCE-DIR BUILD-DIR" >&2
        exit 2
        ;;
esac
