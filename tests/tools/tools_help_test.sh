#!/usr/bin/env bash
# Every program of the game answers --help with its usage on standard
# output and exit code 0, and a wrong option with the usage on the error
# stream and a non-zero exit code; -h is --help. The manual page tells what
# zelko-replay's --help tells: the same options and exit statuses (the
# game's own are checked beside its command line).
# Usage: tools_help_test.sh BUILD-DIR SOURCE-DIR
set -u
build=$(cd "${1:?usage: $0 BUILD-DIR SOURCE-DIR}" && pwd)
source=$(cd "${2:?usage: $0 BUILD-DIR SOURCE-DIR}" && pwd)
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

"$build/zelko-replay" --help | sed 's/^  -h, /  /' >"$work/help"
sed -n '/^\.SH "CHECKING RECORDINGS"/,/^\.SH FILES/p' "$source/packaging/zelko.6" | sed 's/\\-/-/g' >"$work/man"
[ -s "$work/man" ] || fail "the manual page has no section on zelko-replay"
help_options=$(sed -n '/^Options:/,/^$/p' "$work/help" | grep -oE -- '^  --[a-z]+' | tr -d ' ' | sort -u)
man_options=$(awk 'previous == ".TP" { print } { previous = $0 }' "$work/man" | grep -oE -- '--[a-z]+' | sort -u)
help_codes=$(sed -n '/^Exit status:/,$p' "$work/help" | grep -oE '^  [0-9]+ ' | tr -d ' ' | sort -u)
man_codes=$(grep -E '^\.B [0-9]+$' "$work/man" | cut -d' ' -f2 | sort -u)
[ -n "$help_options" ] && [ "$help_options" = "$man_options" ] ||
    fail "zelko-replay: options of --help [$(echo $help_options)], of the manual [$(echo $man_options)]"
[ -n "$help_codes" ] && [ "$help_codes" = "$man_codes" ] ||
    fail "zelko-replay: exit statuses of --help [$(echo $help_codes)], of the manual [$(echo $man_codes)]"
echo "ok: the manual page tells zelko-replay's options and exit statuses as its --help does"

[ "$fails" -eq 0 ] || exit 1
echo "every program says how it is used"
