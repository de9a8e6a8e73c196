#!/usr/bin/env bash
# The real game in a real X server, played with pads: SDL's virtual pads in
# the test program zelko-padplay (the game's own code, with pads that this
# script works through a pipe).
#  0. B on a pad in the start-up wait ends the game before the window opens;
#  1. two pads plugged in before the start take the top and bottom bats; a
#     malformed mapping file beside the program is one error line, no more;
#  2. the second pad's d-pad and buttons set the options and start a match;
#  3. holding its d-pad right moves the bottom bat in the rally, and letting
#     go stops it;
#  4. in the round-end wait a stick push is no key and X serves; in the next
#     rally the stick moves the bat;
#  5. a pad unplugged and one plugged in while the game runs are announced.
# The window never gets the pointer or the keyboard: pads play without it.
# Usage: pad_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

player="$build/tests/padplay/zelko-padplay"
[ -x "$player" ] || fail "$player is missing"
mapping="$(dirname "$player")/gamecontrollerdb.txt"
trap 'rm -f "$mapping"; cleanup' EXIT
printf '# pads for the window test\nthis line is not a mapping\n' >"$mapping"

mkfifo "$work/pad"
exec 4<>"$work/pad"
pad() { echo "$*" >&4; }

start_player() {
    (cd "$build" && exec "$player" "$work/pad") </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}

# --- 0. the start-up wait -------------------------------------------------------------
# B on the first pad, as soon as the game has it, is Esc: the game ends
# before its window opens.
pad await 1
pad hold 1 b 60
start_player
# Within 5 s: from the menu, a quit would take its 6.4 s fade.
check_farewell "B in the start-up wait" 5
grep -qxF "Pad connected: Pad One plays P1, the top bat" "$work/out" || fail "no pad line in the start-up wait"

start_player
wait_for 20 window_up || fail "no window named ZELKO"
wait_for 40 menu_shown || fail "the window does not show the menu picture"

# --- 1. pads at the start ---------------------------------------------------------
grep -qxF "Pad connected: Pad One plays P1, the top bat" "$work/out" || fail "no line for the first pad"
grep -qxF "Pad connected: Pad Two plays P2, the bottom bat" "$work/out" || fail "no line for the second pad"
grep -c 'gamecontrollerdb.txt' "$work/err" | grep -qx 1 || fail "want one error line for the mapping file"
grep -q 'gamecontrollerdb.txt: line 2 is not a controller mapping (it has no fields)$' "$work/err" ||
    fail "the mapping file's error line does not name line 2"
pass "two pads on P1 and P2; the bad mapping file: $(grep gamecontrollerdb "$work/err")"

# --- 2. the menus, on the pad ------------------------------------------------------------
# No score limit, so that the first rally cannot decide the match: down to
# Options, A; down to the score limit, A nine times (10 round to none), B
# back to the menu; up to Play, Start.
tap() { pad hold 2 "$1" 40; sleep 0.1; }
tap down; tap a; tap down
for _ in 1 2 3 4 5 6 7 8 9; do tap a; done
tap b; tap up; tap start
field_full() { shot field && "$helper" field "$work/field.ppm" "$pic" >"$work/check"; }
# The shimmering walls change in every rally frame and in no other.
rally_running() {
    shot wall1 && sleep 0.05 && shot wall2 &&
        "$helper" differ "$work/wall1.ppm" "$work/wall2.ppm" 0 16 4 183 >/dev/null
}
wait_for 40 field_full || fail "the field did not come up after Start on the second pad"
wait_for 10 rally_running || fail "no rally after the field came up"
pass "the second pad went through the options screen and started a match"

# --- 3. the bottom bat ----------------------------------------------------------------
bat_x() { shot bat && "$helper" bat "$work/bat.ppm" "$pic" >"$work/check" && cat "$work/check"; }
start_x=$(bat_x) || fail "no bottom bat in the field"
[ "$start_x" -ge 94 ] && [ "$start_x" -le 106 ] || fail "bottom bat at column $start_x, want the middle (100)"
# While the d-pad is held the bat moves; once let go it stands (at the end
# of its track, if it got there first).
moved_right() { x=$(bat_x) && [ "$x" -ge $((start_x + 10)) ]; }
# On a busy machine the first rally can be over before the press comes; a
# press in the round-end wait is no key, so X serves again and the press is
# tried in the next rally. In a running rally the bat must move.
for try in 1 2 3; do
    pad press 2 right
    wait_for 8 moved_right && break
    pad release 2 right
    rally_running && fail "the bottom bat did not move right while the d-pad was held (at $x)"
    [ "$try" = 3 ] && fail "three rallies ended before the bottom bat was seen to move"
    pad hold 2 x 60
    wait_for 20 rally_running || fail "no rally after X served again"
    start_x=$(bat_x) || fail "no bottom bat in the next rally"
done
pad release 2 right
sleep 0.4
let_go_x=$(bat_x)
sleep 0.4
# A bat that did not stop runs on by several columns a frame; the reading
# itself can shift by a column or two where the ball's trail crosses the bat.
after_x=$(bat_x)
[ "$after_x" -ge $((let_go_x - 3)) ] && [ "$after_x" -le $((let_go_x + 3)) ] ||
    fail "the bottom bat still moved after the d-pad was let go ($let_go_x, then $after_x)"
pass "d-pad right held: the bottom bat moved from column $start_x; let go, it stood at $let_go_x"

# --- 4. the round-end wait ------------------------------------------------------------
# Off the middle, the bat soon lets the ball by and the round ends. In the
# wait a stick push is no key; X, like any button, serves the next ball.
rally_over() { ! rally_running; }
wait_for 60 rally_over || fail "the rally did not end"
pad stick 2 x -32768
sleep 1
field_full || fail "a stick push in the round-end wait served the next ball"
pad stick 2 x 0
pad hold 2 x 60
field_dark() { shot field && "$helper" field "$work/field.ppm" "$pic" >"$work/check"; ! grep -q 'brightness [0-9]\{2,\}' "$work/check"; }
wait_for 20 field_dark || fail "X in the round-end wait did not end the round"
wait_for 20 field_full || fail "the next round's field did not fade in"
wait_for 10 rally_running || fail "the next rally is not running"
pass "round end: a stick push was no key, X served the next ball"
pad stick 2 x -32768
moved_left() { x=$(bat_x) && [ "$x" -le $((start_x - 10)) ]; }
wait_for 15 moved_left || fail "the bottom bat did not move left with the stick (at $x)"
pad stick 2 x 0
pass "stick left: the bottom bat moved to column $x"

# --- 5. pads come and go while the game runs ----------------------------------------
pad unplug 1
pad plug Pad Three
announced() { grep -qxF "$1" "$work/out"; }
wait_for 15 announced "Pad disconnected: P1" || fail "no line for the unplugged pad"
wait_for 15 announced "Pad connected: Pad Three plays P1, the top bat" || fail "the new pad did not take the free top bat"
pass "unplugged and plugged in while running: $(tail -n2 "$work/out" | tr '\n' ' ')"

close_window
check_farewell "window closed"
