#!/usr/bin/env bash
# Alt+Enter, on a bare X server and then under a window manager: the window
# fills the screen with the picture letterboxed at 4:3, the second Alt+Enter
# brings the window back where it was with its picture, and neither reaches
# the game (Q then quits from the menu as usual). Started with --fullscreen,
# the game fills the screen the same way, and Alt+Enter gives it its window.
# Usage: fullscreen_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "${1:-}"
command -v openbox >/dev/null || fail "openbox is not installed"

geometry() { xwininfo -id "$win" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x "," y " " w "x" h}'; }
screen_filled() { [ "$(geometry)" = "0,0 1280x1024" ]; }
game_args=()
start_game() {
    (cd "$build" && exec ./zelko "${game_args[@]}") </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}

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

    game_args=(--fullscreen)
    open_game
    game_args=()
    wait_for 10 screen_filled || fail "--fullscreen opened $(geometry) ($manager)"
    wait_for 40 menu_shown || fail "no letterboxed menu picture with --fullscreen ($manager)"
    xdotool windowactivate --sync "$win" 2>/dev/null
    xdotool key --clearmodifiers alt+Return
    windowed() { [ "$(window_size)" = "1280x960" ]; }
    wait_for 10 windowed || fail "Alt+Enter after --fullscreen left $(geometry) ($manager)"
    wait_for 10 menu_shown || fail "no menu picture in the window after --fullscreen ($manager)"
    pass "--fullscreen then Alt+Enter: window at $(geometry) with its picture"
    xdotool key q
    check_farewell "--fullscreen, Alt+Enter then Q, window manager $manager"
done
