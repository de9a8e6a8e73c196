#!/usr/bin/env bash
# Recordings through the real window, with real keys:
#  1. a two-player match played to its end with --record verifies headless
#     (zelko-replay --verify);
#  2. --replay shows it in the window: the final scoreboard appears exactly
#     as the headless replay draws it, the replay ends by itself the way the
#     recorded game did (the same farewell: the same seed), and no check differs;
#  3. keys typed during a replay do nothing, Esc stops it;
#  4. a damaged recording: one line, exit code 2, no window.
# Usage: recording_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

for tool in zelko-replay zelko-shot; do
    [ -x "$build/$tool" ] || fail "$build/$tool is missing"
done
command -v convert >/dev/null || fail "convert is not installed"

start_with() {
    (cd "$build" && exec ./zelko "$@") </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
    wait_for 20 window_up || fail "no window named ZELKO"
    xdotool mousemove --window "$win" 20 20
}

# The final scoreboard's box covers the middle of the field.
scoreboard_up() {
    shot board && "$helper" covered "$work/board.ppm" "$pic" 1 60 60 150 70 >/dev/null
}

# --- 1. record a match to its end --------------------------------------------
start_with --record "$work/match.zrec"
wait_for 40 menu_shown || fail "the window does not show the menu"
xdotool key p
# In a rally 1 sends the top bat off to the left, so the ball soon gets
# past it. Each wait for a key (the round's end, the scoreboard) is held
# from when it is seen, so that the replay shows it long enough to be
# caught, and left with X: any key ends those waits, and X, unlike Space,
# does nothing in a main menu that is still fading in. Nothing is typed
# while the picture moves otherwise (the winner's pulse, the dimming).
wait_for 30 rally_running || fail "no rally after P"
ended=""
for step in $(seq 1 80); do
    sleep 1
    if menu_shown; then
        ended=$step
        break
    fi
    if rally_running; then
        xdotool key 1
    elif picture_still; then
        # The replay is checked against the scoreboard: five seconds of it.
        if scoreboard_up; then sleep 5; else sleep 2; fi
        xdotool key x
    fi
done
[ -n "$ended" ] || fail "the match did not end within two minutes"
xdotool key q
check_farewell "recorded match"
cp "$work/out" "$work/recorded.out"
[ -s "$work/match.zrec" ] || fail "no recording written"
ls "$work" | grep -q 'match.zrec.' && fail "a temporary file was left beside the recording"
pass "recording written: $(stat -c %s "$work/match.zrec") bytes"

(cd "$build" && ./zelko-replay --verify "$work/match.zrec") >"$work/check" 2>&1 ||
    fail "the window's recording does not verify headless"
pass "verified headless: $(tr '\n' ' ' <"$work/check")"

# --- 2. the replay in the window ----------------------------------------------
(cd "$build" && ./zelko-shot --replay "$work/match.zrec" --scale 2 --shot "scoreboard:$work/end.png") \
    >"$work/check" 2>&1 || fail "no headless scoreboard"
convert "$work/end.png" "$work/end.ppm" || fail "cannot convert the headless scoreboard"
start_with --replay "$work/match.zrec"
scoreboard_shown() { shot replay && "$helper" same "$work/replay.ppm" "$work/end.ppm" >"$work/check"; }
wait_for 120 scoreboard_shown || fail "the window never showed the headless scoreboard: $(cat "$work/check")"
pass "the replayed window shows the headless scoreboard: $(cat "$work/check")"
check_farewell "replay" 60
cmp -s "$work/out" "$work/recorded.out" || fail "the replay's output differs from the recorded game's"
[ -s "$work/err" ] && fail "the replay reported: $(cat "$work/err")"
pass "the replay ended as the recorded game did, and every check agreed"

# --- 3. keys do nothing during a replay, Esc stops it ----------------------------
start_with --replay "$work/match.zrec"
wait_for 40 menu_shown || fail "the replay does not show the menu"
xdotool key q
sleep 1.5
game_running || fail "Q ended a replay"
xdotool key Escape
check_farewell "Esc in a replay" 5
pass "Q did nothing in the replay; Esc stopped it"

# --- 4. a damaged recording -----------------------------------------------------
head -c 100 "$work/match.zrec" >"$work/cut.zrec"
(cd "$build" && timeout 10 ./zelko --replay "$work/cut.zrec") >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 2 ] || fail "exit code $code for a damaged recording, want 2"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "cut.zrec: checksum mismatch" "$work/err" ||
    fail "not one line naming the problem: $(cat "$work/err")"
xdotool search --name '^ZELKO$' >/dev/null 2>&1 && fail "a window opened for a damaged recording"
pass "damaged recording: $(cat "$work/err")"
