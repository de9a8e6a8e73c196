#!/usr/bin/env bash
# `make play` on a machine without the test framework: runs the configure and
# build commands of the Makefile's play target (read from `make -n`, so this
# test follows the Makefile) into a temporary folder, with GTest made
# unfindable, and checks that the game and its artwork come out, and that
# nothing of the tests or the tools was configured or built.
# Usage: play_build_test.sh SOURCE-DIR
set -euo pipefail
src=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build=$tmp/build

fail() { echo "FAIL: $*" >&2; exit 1; }

# Run from `make test`, this script inherits that make's flags and job server;
# the play build has its own.
unset MAKEFLAGS MFLAGS MAKELEVEL
mapfile -t commands < <(make -s -n --no-print-directory -C "$src" play BUILD="$build" JOBS=2 | grep -E '^cmake ')
[ ${#commands[@]} -ge 2 ] || fail "make -n play shows no cmake configure and build commands"

# The tests of this suite build elsewhere with whole-program optimisation off;
# so does this build, to stay quick.
extra="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF"
start=$SECONDS
cd "$src"
for cmd in "${commands[@]}"; do
  case "$cmd" in
    "cmake -S "*) cmd="$cmd $extra" ;;
  esac
  echo "+ $cmd"
  bash -c "$cmd" > "$tmp/log" 2>&1 || { tail -30 "$tmp/log" >&2; fail "'$cmd' failed"; }
done
echo "configured and built in $((SECONDS - start)) s"

[ -x "$build/zelko" ] || fail "the game build/zelko was not built"
size=$(stat -c %s "$build/ZELKO.PIC" 2>/dev/null || echo 0)
[ "$size" -eq 253056 ] || fail "ZELKO.PIC is $size bytes, not 253056"
grep -q '^BUILD_TESTING:BOOL=OFF$' "$build/CMakeCache.txt" || fail "BUILD_TESTING is not OFF by default"
[ ! -e "$build/tests" ] || fail "the tests were configured"
[ ! -e "$build/bench" ] || fail "the benchmark was configured"
[ ! -e "$build/zelko-shot" ] || fail "the screenshot tool was built"
echo "ok: zelko and ZELKO.PIC built without the test framework"
