#!/usr/bin/env bash
# A display that cannot share memory with the game (an X server on another
# machine, or one without the extension): the window draws through SDL's
# surface instead, and shows the same menu and rally.
# Usage: no_shared_memory_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
XVFB_EXTRA_ARGS="-extension MIT-SHM"
source "$here/../window_lib.sh" "$@"

xdpyinfo -display "$DISPLAY" 2>/dev/null | grep -q MIT-SHM && fail "the X server still offers shared memory"
open_game
wait_for 40 menu_shown || fail "the window does not show the menu"
pass "the menu, exact to the pixel, without shared memory"
xdotool key p
wait_for 30 rally_running || fail "no rally after P"
pass "a rally"
xdotool key Escape
check_farewell "Esc in the rally"
