#!/usr/bin/env bash
# The game writes no file and opens ZELKO.PIC for reading only: the real
# program under strace, started from a write-protected folder holding a
# write-protected copy of the file, through the menu, a match and Esc.
# Started where no ZELKO.PIC lies (the checkout's root, a folder of its
# own), it reads the one beside it in the build folder.
# Usage: files_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "${1:-}"
command -v strace >/dev/null || fail "strace is not installed"

mkdir "$work/play"
cp "$pic" "$work/play/ZELKO.PIC"
chmod 444 "$work/play/ZELKO.PIC"
chmod 555 "$work/play"

# The leak checker cannot work under strace (in a sanitizer build).
start_in="$work/play"
start_game() {
    (cd "$start_in" && ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" exec strace -f -qq -o "$work/trace" -e trace=%file,ftruncate "$build/zelko") \
        </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}

pic_opens() { grep -c 'open.*"ZELKO\.PIC"' "$work/trace" 2>/dev/null || true; }
match_started() { [ "$(pic_opens)" -ge 3 ]; }

open_game
wait_for 40 menu_shown || fail "the menu did not show"
xdotool key p
# Start-up, menu and field: the third read of the file starts the match.
wait_for 20 match_started || fail "no match started after P"
xdotool key Escape
check_farewell "Esc in the match, under strace"

opens=$(grep 'open.*"ZELKO\.PIC"' "$work/trace")
echo "$opens" | grep -v 'O_RDONLY' && fail "ZELKO.PIC opened for writing"
pass "ZELKO.PIC opened $(echo "$opens" | wc -l) times, each read-only"

# Anything that could create, change or remove a file.
writes=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|^[0-9]+ +(creat|unlink|unlinkat|rename|renameat2?|mkdir|mkdirat|rmdir|link|linkat|symlink|symlinkat|truncate|ftruncate|chmod|fchmodat|chown|fchownat|utimensat)\(' "$work/trace" |
    grep -vE '"/dev/(null|tty|pts/[0-9]+|shm/[^"]*)"' || true)
[ -z "$writes" ] || fail "the game touched files: $writes"
pass "no file written, created or removed"

# From folders without ZELKO.PIC: the checkout's root and a folder of its
# own. The copy beside the program is read (the path the kernel gives for
# the program, links resolved), and nothing is looked for in the
# installed data folder once it is found.
beside="$(cd "$build" && pwd -P)/ZELKO.PIC"
root=$(cd "$here/../.." && pwd)
mkdir "$work/elsewhere"
for start_in in "$root" "$work/elsewhere"; do
    [ -e "$start_in/ZELKO.PIC" ] && fail "$start_in holds a ZELKO.PIC of its own"
    open_game
    wait_for 40 menu_shown || fail "the menu did not show, started in $start_in: $(cat "$work/err")"
    xdotool key q
    check_farewell "started in $start_in"
    opens=$(grep -F "\"$beside\"" "$work/trace" | grep -E 'open')
    [ -n "$opens" ] || fail "the ZELKO.PIC beside the program was not opened: $(grep ZELKO "$work/trace")"
    echo "$opens" | grep -v 'O_RDONLY' && fail "ZELKO.PIC opened for writing"
    grep -q 'share/games/zelko/ZELKO.PIC' "$work/trace" && fail "the installed data folder was looked in"
    pass "started in $start_in: $beside read, $(echo "$opens" | wc -l) times"
done
