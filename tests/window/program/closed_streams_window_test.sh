#!/usr/bin/env bash
# Started with standard input, output or error closed (`zelko >&-`), the
# game still quits normally with Q, and a run-time error with the window open
# (ZELKO.PIC gone when the match starts) still ends it with its code: nothing
# it writes lands in the display connection or in a file it opened.
# Usage: closed_streams_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

play="$work/play"
mkdir "$play"
closed=""
# A copy of the program in a folder of its own, so that the only ZELKO.PIC
# it can find is the one in the folder it runs in (none lies beside it nor
# in its installed data folder).
mkdir "$work/games"
cp "$build/zelko" "$work/games/zelko"

start_game() {
    rm -f "$work/out" "$work/err"
    case $closed in
        0) (cd "$play" && exec "$work/games/zelko") <&- >"$work/out" 2>"$work/err" & ;;
        1) (cd "$play" && exec "$work/games/zelko") </dev/null >&- 2>"$work/err" & ;;
        2) (cd "$play" && exec "$work/games/zelko") </dev/null >"$work/out" 2>&- & ;;
    esac
    game_pid=$!
}

# ending: quit (Q in the menu) or error (P with ZELKO.PIC removed).
for closed in 0 1 2; do
    for ending in quit error; do
        name="descriptor $closed closed, $ending"
        cp "$pic" "$play/ZELKO.PIC"
        open_game
        wait_for 40 menu_shown || fail "the menu did not show ($name)"
        if [ "$ending" = quit ]; then
            xdotool key q
            want=0
        else
            rm "$play/ZELKO.PIC"
            xdotool key p
            want=2
        fi
        wait_for 30 game_ended || fail "the game did not end ($name)"
        wait "$game_pid"
        code=$?
        game_pid=""
        [ "$code" -eq "$want" ] || fail "exit code $code, want $want ($name)"
        if [ "$closed" != 1 ]; then
            [ "$(head -n1 "$work/out")" = "ZELKO 1.00" ] || fail "no banner ($name)"
            if [ "$ending" = quit ]; then
                [ "$(wc -l <"$work/out")" -eq 2 ] || fail "no farewell line ($name)"
            else
                grep -qE '^Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4}\.$' "$work/out" || fail "no run-time error report ($name)"
            fi
        fi
        if [ "$closed" != 2 ] && [ "$ending" = error ]; then
            grep -qxE 'zelko: ZELKO\.PIC: not found in /.* \(the current folder\), /.* \(the program.s folder\) nor /.*/share/games/zelko \(the installed data folder\)' "$work/err" ||
                fail "want the reason line on the error stream ($name)"
        fi
        pass "$name: exit code $code$([ "$closed" != 1 ] && echo ", \"$(tail -n1 "$work/out")\"")"
    done
done
