#!/usr/bin/env bash
# Every program of the game answers --help with its usage on standard
# output and exit code 0, and a wrong option with the usage on the error
# stream and a non-zero exit code; -h is --help.
# Usage: tools_help_test.sh BUILD-DIR
set -u
build=$(cd "${1:?usage: $0 BUILD-DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() {
    echo "FAIL: $*"
    fails=$((fails + 1))
}

# program, its path, the first words of its usage
while read -r name path usage; do
    for ask in --help -h; do
        (cd "$work" && "$build/$path" "$ask" >out 2>err)
        code=$?
        [ "$code" -eq 0 ] || fail "$name $ask: exit code $code"
        [ -s "$work/err" ] && fail "$name $ask: wrote to the error stream: $(cat "$work/err")"
        grep -q "^$usage" "$work/out" || fail "$name $ask: no usage: $(head -n3 "$work/out")"
    done
    (cd "$work" && "$build/$path" --no-such-option >out 2>err)
    code=$?
    # Nothing else was made: an option is not a file name.
    [ -z "$(ls "$work" | grep -v -x -e out -e err)" ] || fail "$name left files: $(ls "$work")"
    [ "$code" -ne 0 ] || fail "$name --no-such-option: exit code 0"
    grep -qiE "usage|--help" "$work/err" || fail "$name --no-such-option: no usage on the error stream"
    echo "ok: $name --help and -h: usage, exit code 0; a wrong option: exit code $code"
done <<'PROGRAMS'
zelko zelko Usage: zelko
zelko-replay zelko-replay usage: zelko-replay
zelko-shot zelko-shot usage: zelko-shot
zelko-mkpic tools/mkpic/zelko-mkpic usage: zelko-mkpic
PROGRAMS

[ "$fails" -eq 0 ] || exit 1
echo "every program says how it is used"
