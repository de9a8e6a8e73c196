#!/usr/bin/env bash
# The real game in a real X server, played with real key events, in one run:
#  1. Down moves the menu's cursor sprites from the first item to the second;
#  2. a tall window keeps the 4:3 picture centred;
#  3. P starts a match (without a score limit) whose field fades in from black;
#  4. the bottom bat moves left after the Left arrow;
#  5. after that rally, a key serves the next; Esc in that rally ends the
#     game at once with a farewell and exit code 0.
# Usage: play_window_test.sh BUILD-DIR   (the folder with zelko and ZELKO.PIC)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

# The cursor pair beside item N (0..3): 8 columns on each side, 16 rows.
cursor_at() {
    local top=$((104 + 16 * $1))
    "$helper" covered "$work/cur.ppm" "$pic" 0 61 "$top" 68 $((top + 15)) >/dev/null
}
cursor_on_second() { shot cur && cursor_at 1 && ! cursor_at 0; }

field_full() { shot field && "$helper" field "$work/field.ppm" "$pic" >"$work/check"; }

# The shimmering walls change in every rally frame and in no other.
rally_running() {
    shot wall1 && sleep 0.05 && shot wall2 &&
        "$helper" differ "$work/wall1.ppm" "$work/wall2.ppm" 0 16 4 183 >/dev/null
}
rally_over() { ! rally_running; }

open_game
wait_for 40 menu_shown || fail "the window does not show the menu picture"
pass "menu picture in a $(window_size) window"

# --- 1. the cursor --------------------------------------------------------------
shot cur
cursor_at 0 || fail "no cursor beside the first item"
xdotool key Down
wait_for 5 cursor_on_second || fail "Down did not move the cursor to the second item"
pass "Down moved the cursor sprites to the second item"
xdotool key Up

# --- 2. a tall window -----------------------------------------------------------
xdotool windowsize "$win" 600 900
wait_for 10 test "$(window_size)" = 600x900 || fail "window $(window_size) after resizing to 600x900"
wait_for 10 menu_shown || fail "no centred 4:3 menu picture in a 600x900 window"
pass "menu picture centred in a 600x900 window: $(head -n1 "$work/check")"
xdotool windowsize "$win" 1280 960
wait_for 10 test "$(window_size)" = 1280x960 || fail "window $(window_size) after resizing back"

# --- 3. the match fades in ------------------------------------------------------
# No score limit (options: the second item, nine steps from 10 round to none),
# so that the first rally cannot decide the match and a second one follows.
xdotool key o Down space space space space space space space space space Escape
wait_for 10 menu_shown || fail "the menu did not come back from the options screen"
xdotool key p
black_seen=""
dim_seen=""
field_after_fade() {
    field_full && return 0
    # After black (the menu faded out), part of the way up: the fade-in.
    local lit
    lit=$(sed -n 's/.*brightness \([0-9.e-]*\) %.*/\1/p' "$work/check")
    [ -n "$lit" ] || return 1
    awk -v b="$lit" 'BEGIN { exit !(b < 3) }' && black_seen=1
    [ -n "$black_seen" ] && awk -v b="$lit" 'BEGIN { exit !(b > 5 && b < 90) }' && dim_seen=1
    return 1
}
wait_for 30 field_after_fade || fail "the field picture did not come up after P"
[ -n "$dim_seen" ] || fail "the field was never seen part-lit after black: it did not fade in"
pass "P: the field faded in ($(cat "$work/check"))"

# --- 4. the bottom bat ----------------------------------------------------------
shot bat
"$helper" bat "$work/bat.ppm" "$pic" >"$work/check" || fail "no bottom bat in the field"
start_x=$(cat "$work/check")
[ "$start_x" -ge 94 ] && [ "$start_x" -le 106 ] || fail "bottom bat at column $start_x, want the middle (100)"
bat_moved_left() {
    shot bat && "$helper" bat "$work/bat.ppm" "$pic" >"$work/check" && [ "$(cat "$work/check")" -le $((start_x - 20)) ]
}
xdotool key Left
wait_for 5 bat_moved_left || fail "the bottom bat did not move left after Left (at $(cat "$work/check"))"
pass "Left: the bottom bat moved from column $start_x to $(cat "$work/check")"

# --- 5. the next rally, and Esc in it ------------------------------------------
# With its bat at the far left the ball soon gets past it and the round ends.
wait_for 60 rally_over || fail "the rally did not end"
xdotool key space
field_dark() { shot field && "$helper" field "$work/field.ppm" "$pic" >"$work/check"; ! grep -q 'brightness [0-9]\{2,\}' "$work/check"; }
wait_for 20 field_dark || fail "the field did not fade out after the round"
wait_for 20 field_full || fail "the next round's field did not fade in"
# The serve goes to a bat in the middle, so the rally outlasts this check.
rally_running || fail "the next rally is not running"
xdotool key Escape
esc_at=$SECONDS
check_farewell "Esc in a rally" 5
[ $((SECONDS - esc_at)) -le 2 ] || fail "Esc took $((SECONDS - esc_at)) s to end the game"
