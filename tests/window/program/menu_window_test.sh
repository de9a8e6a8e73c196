#!/usr/bin/env bash
# The real game in a real X server, driven by real key events:
#  1. the window "ZELKO" opens and, once the fade-in is over, shows the menu
#     picture through the menu palette at the letterboxed 4:3 place; after a
#     resize it is letterboxed again; Alt+Enter does not reach the game; Q
#     quits: banner, a farewell line, exit code 0;
#  2. closing the window (as a window manager asks) during the fade-in ends
#     the game the same way.
# Usage: menu_window_test.sh BUILD-DIR   (the folder with zelko and ZELKO.PIC)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "${1:-}"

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
close_window
check_farewell "window closed during the fade-in"
