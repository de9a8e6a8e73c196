#!/usr/bin/env bash
# Closing the window, as a window manager asks, ends the game the way a quit
# does (a farewell line, exit code 0) wherever the player is: in the main
# menu (after Alt+Enter, which must pass no key to the game), on the options
# screen, and in a rally. (During a fade: menu_window_test.sh.) So does a
# window destroyed from outside, with no close request: in the menu, which
# draws every frame, and on the credits, where the game waits for a key with
# nothing to draw.
# Usage: close_window_test.sh BUILD-DIR   (the folder with zelko and ZELKO.PIC)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

# The mean brightness of the window's picture, in thousandths.
brightness() { shot lit && convert "$work/lit.ppm" -format '%[fx:int(mean*1000)]' info:; }

# --- in the menu, after Alt+Enter ------------------------------------------------
open_game
wait_for 40 menu_shown || fail "the window does not show the menu picture"
before=$(brightness)
# Full screen and back (fullscreen_window_test.sh checks the window); what
# shows here is that the keys stay with the host. Enter reaching the menu
# would start a match: the picture would fade out.
xdotool key --clearmodifiers alt+Return
xdotool key --clearmodifiers alt+Return
faded() { [ "$(brightness)" -lt $((before * 9 / 10)) ]; }
if wait_for 2 faded; then fail "the picture faded after Alt+Enter: the game took Enter"; fi
pass "Alt+Enter twice: no key reached the menu (brightness $before, then $(brightness))"
close_window
check_farewell "window closed in the menu"

# --- on the options screen -------------------------------------------------------
open_game
wait_for 40 menu_shown || fail "the window does not show the menu picture"
cp "$work/menu.ppm" "$work/before.ppm"
xdotool key o
# The panel covers the middle of the menu; the cursor columns are left out.
options_shown() { shot now && "$helper" differ "$work/before.ppm" "$work/now.ppm" 70 0 250 199 >/dev/null; }
wait_for 10 options_shown || fail "O did not open the options screen"
pass "O opened the options screen"
close_window
check_farewell "window closed on the options screen"

# --- in a rally ----------------------------------------------------------------
open_game
wait_for 40 menu_shown || fail "the window does not show the menu picture"
xdotool key p
field_full() { shot field && "$helper" field "$work/field.ppm" "$pic" >"$work/check"; }
wait_for 30 field_full || fail "the field did not fade in after P"
# Both bats start in the middle, so the serve is returned: the rally lasts.
rally_running() {
    shot wall1 && sleep 0.05 && shot wall2 &&
        "$helper" differ "$work/wall1.ppm" "$work/wall2.ppm" 0 16 4 183 >/dev/null
}
rally_running || fail "no rally running after the fade-in"
close_window
check_farewell "window closed in a rally" 5

# --- destroyed from outside ------------------------------------------------------
credits_up() { shot credits && "$helper" differ "$work/menu.ppm" "$work/credits.ppm" 70 0 250 199 >/dev/null; }
for place in menu credits; do
    open_game
    wait_for 40 menu_shown || fail "the window does not show the menu picture"
    if [ "$place" = credits ]; then
        xdotool key c
        wait_for 20 credits_up || fail "C did not show the credits"
    fi
    xdotool windowclose "$win"
    check_farewell "window destroyed from outside in the $place" 10
    [ ! -s "$work/err" ] || fail "the error stream says: $(cat "$work/err")"
done
