#!/usr/bin/env bash
# Alt+Enter, on a bare X server and then under a window manager: the window
# fills the screen with the picture letterboxed at 4:3, the second Alt+Enter
# brings the window back where it was with its picture, and neither reaches
# the game (Q then quits from the menu as usual).
# Usage: fullscreen_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/window_lib.sh" "${1:-}"
command -v openbox >/dev/null || fail "openbox is not installed"

geometry() { xwininfo -id "$win" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x "," y " " w "x" h}'; }
screen_filled() { [ "$(geometry)" = "0,0 1280x1024" ]; }

for manager in none openbox; do
    if [ "$manager" = openbox ]; then
        # It ends with the X server.
        openbox --sm-disable >"$work/wm.log" 2>&1 &
        wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; }
        wait_for 15 wm_ready || fail "the window manager did not start"
    fi
    open_game
    wait_for 40 menu_shown || fail "the menu did not show ($manager)"
    before=$(geometry)
    pass "window manager $manager: window at $before"

    xdotool windowactivate --sync "$win" 2>/dev/null
    xdotool key --clearmodifiers alt+Return
    wait_for 10 screen_filled || fail "Alt+Enter did not fill the screen: $(geometry) ($manager)"
    wait_for 10 menu_shown || fail "no letterboxed menu picture in full screen ($manager)"
    cat "$work/check"
    pass "full screen: $(geometry), menu picture letterboxed"

    xdotool key --clearmodifiers alt+Return
    back() { [ "$(geometry)" = "$before" ]; }
    wait_for 10 back || fail "the second Alt+Enter did not bring the window back: $(geometry) ($manager)"
    wait_for 10 menu_shown || fail "no menu picture after leaving full screen ($manager)"
    pass "back to $(geometry)"

    xdotool key q
    check_farewell "Alt+Enter twice then Q, window manager $manager"
done
