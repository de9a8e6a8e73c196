#!/usr/bin/env bash
# The real game in a real X server, driven by real key events:
#  1. the window "ZELKO" opens and, once the fade-in is over, shows the menu
#     picture through the menu palette at the letterboxed 4:3 place; after a
#     resize it is letterboxed again; Alt+Enter does not reach the game; Q
#     quits: banner, a farewell line, exit code 0;
#  2. closing the window (as a window manager asks) during the fade-in ends
#     the game the same way.
# Usage: menu_window_test.sh BUILD-DIR   (the folder with zelko and ZELKO.PIC)
set -u

build=$(cd "${1:?usage: $0 BUILD-DIR}" && pwd) || exit 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid=""
game_pid=""
win=""

cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "FAIL: $*"
    for f in out err check; do
        [ -s "$work/$f" ] && { echo "--- $f:"; cat "$work/$f"; }
    done
    exit 1
}
pass() { echo "ok: $*"; }

# Runs a command every tenth of a second until it succeeds; gives up after
# the given number of seconds.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.1
    done
}

for tool in Xvfb xdotool xwininfo import; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -x "$build/zelko" ] || fail "$build/zelko is missing"
[ -f "$build/ZELKO.PIC" ] || fail "$build/ZELKO.PIC is missing"

helper="$build/tests/zelko-window-tool"
[ -x "$helper" ] || fail "$helper is missing"

# In a sanitizer build, the system's D-Bus library keeps one buffer past
# the end; that is not the game's leak and must not change its exit code.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Our own X server, on whatever display number is free.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 15 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
pass "Xvfb on $DISPLAY"

start_game() {
    (cd "$build" && exec ./zelko) </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}

game_running() { kill -0 "$game_pid" 2>/dev/null; }

window_up() {
    game_running || fail "the game ended before its window opened"
    win=$(xdotool search --name '^ZELKO$' 2>/dev/null | head -n1)
    [ -n "$win" ] && xwininfo -id "$win" 2>/dev/null | grep -q IsViewable
}

menu_shown() {
    game_running || fail "the game ended while the menu should show"
    import -window "$win" -depth 8 "ppm:$work/shot.ppm" 2>/dev/null &&
        "$helper" menu "$work/shot.ppm" "$build/ZELKO.PIC" >"$work/check"
}

game_ended() { ! game_running; }

# Waits for the game to end; checks exit code 0, the banner and a farewell.
check_farewell() {
    wait_for 30 game_ended || fail "the game did not end"
    wait "$game_pid"
    local code=$?
    game_pid=""
    [ "$code" -eq 0 ] || fail "exit code $code, want 0"
    [ "$(head -n1 "$work/out")" = "ZELKO 1.00" ] || fail "no banner"
    grep -qxF -e "May the Zelk be with you." \
        -e "Thank you for playing this game." \
        -e "Only losers quit in the middle of the action." \
        -e "You will be back!" \
        -e "You just played ZELKO." \
        -e "We hope you had a lot of fun." \
        -e "If I was you I would not quit.. but I am not." "$work/out" || fail "no farewell line"
    pass "$1: exit code 0, banner and farewell \"$(tail -n1 "$work/out")\""
}

# --- 1. menu picture, resize, Alt+Enter, Q ---------------------------------
start_game
wait_for 20 window_up || fail "no window named ZELKO"
pass "window $win: $(xwininfo -id "$win" | awk '/Width|Height/ {printf "%s ", $2}')"

wait_for 40 menu_shown || fail "the window does not show the menu picture"
cat "$work/check"
pass "menu picture after the fade-in"

xdotool windowsize "$win" 1000 600
wait_for 15 menu_shown || fail "no letterboxed menu picture after resizing to 1000x600"
cat "$work/check"
pass "menu picture letterboxed in a 1000x600 window"

# Alt+Enter belongs to the host. Had Enter reached the game, the menu would
# have started a match, and Q would not end the program.
xdotool mousemove --window "$win" 20 20
xdotool key --clearmodifiers alt+Return
xdotool key q
check_farewell "Alt+Enter then Q"

# --- 2. closing the window ---------------------------------------------------
start_game
wait_for 20 window_up || fail "no window named ZELKO on the second start"
"$helper" close "$win" || fail "cannot ask the window to close"
check_farewell "window closed during the fade-in"
