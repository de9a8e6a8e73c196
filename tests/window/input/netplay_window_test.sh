#!/usr/bin/env bash
# Two windows play one network game on this machine (loopback):
#  1. one hosts (--host), the other joins with the printed join code; both
#     titles name the session;
#  2. keys typed into the joining window only: P starts the match in both,
#     Left sends the bottom bat off to the left in both;
#  3. a third window comes to watch the match under way (--watch): its
#     title and the host's say so; at the round's end all three windows show
#     the very same still picture;
#  4. there, waiting for a key, SIGTERM ends the joining machine's game at
#     once with its farewell and exit code 0, and the host is told;
#  5. closing the host's window ends its game with a farewell, exit code 0,
#     and the watching one's with it;
#  6. both machines' recordings replay headless to the same scores.
# Usage: netplay_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

[ -x "$build/zelko-replay" ] || fail "$build/zelko-replay is missing"

host_pid="" join_pid="" watch_pid="" host_win="" join_win="" watch_win=""
as_host() { game_pid=$host_pid win=$host_win; }
as_join() { game_pid=$join_pid win=$join_win; }
as_watch() { game_pid=$watch_pid win=$watch_win; }
title() { xdotool getwindowname "$1" 2>/dev/null; }

# The window a game opened, found by its process; side by side, so that the
# pointer gives the keyboard to the one it is over.
find_window() {
    local pid=$1
    kill -0 "$pid" 2>/dev/null || fail "the game $pid ended before its window opened"
    local w
    w=$(xdotool search --all --pid "$pid" --name '^ZELKO' 2>/dev/null | head -n1)
    [ -n "$w" ] && xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && echo "$w"
}

# open_game NAME X Y ARGS...: zelko ARGS in a 600x450 window put at X,Y (its
# output in NAME.out and NAME.err); started_pid and started_win name it.
open_game() {
    local name=$1 x=$2 y=$3
    shift 3
    (cd "$build" && exec ./zelko "$@" --window 600x450) </dev/null >"$work/$name.out" 2>"$work/$name.err" &
    started_pid=$!
    other_pids="$other_pids $started_pid"
    wait_for 20 eval 'started_win=$(find_window "$started_pid")' || fail "no $name window: $(cat "$work/$name.err")"
    xdotool windowmove "$started_win" "$x" "$y"
}

# --- 1. host and join ----------------------------------------------------------
port=""
for try in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 20000))
    (cd "$build" && exec ./zelko --host "$port" --window 600x450 --record "$work/host.zrec") \
        </dev/null >"$work/out" 2>"$work/err" &
    host_pid=$!
    other_pids="$host_pid"
    wait_for 10 grep -q "join code" "$work/out" && break
    kill "$host_pid" 2>/dev/null
    wait "$host_pid" 2>/dev/null
    host_pid=""
done
[ -n "$host_pid" ] || fail "the host did not open a session"
code=$(grep -o '[0-9A-Z]\{4\}-[0-9A-Z]\{4\}' "$work/out" | head -n1)
grep -q "zelko --join [0-9.]*:$port $code" "$work/out" || fail "no join line"
pass "hosting on port $port with join code $code"

wait_for 20 eval 'host_win=$(find_window "$host_pid")' || fail "no host window"
xdotool windowmove "$host_win" 0 0
open_game join 640 0 --join "127.0.0.1:$port" "$code" --record "$work/join.zrec"
join_pid=$started_pid join_win=$started_win
grep -qx "Joined the network game at 127.0.0.1:$port as machine 2." "$work/join.out" ||
    fail "no join message: $(cat "$work/join.out")"
wait_for 10 eval '[[ "$(title "$host_win")" == "ZELKO - host (you), machine 2"* ]]' ||
    fail "the host's title does not name machine 2: $(title "$host_win")"
wait_for 10 eval '[[ "$(title "$join_win")" == "ZELKO - host, machine 2 (you"* ]]' ||
    fail "the joining title does not name the session: $(title "$join_win")"
pass "titles: '$(title "$host_win")' and '$(title "$join_win")'"

both() {
    as_host && "$@" && cp "$work/$last.ppm" "$work/host-$last.ppm" &&
        as_join && "$@" && cp "$work/$last.ppm" "$work/join-$last.ppm"
}
last=menu
wait_for 40 both menu_shown || fail "the menu is not shown in both windows"
pass "both windows show the menu"

# --- 2. keys typed into the joining window move both games ------------------
as_join
xdotool mousemove --window "$join_win" 20 20
sleep 0.3
xdotool key p
last=wall2
wait_for 30 both rally_running || fail "no rally in both windows after P in one"
pass "P in the joining window started the match in both"

bat_in() { as_"$1" && shot "bat-$1" && "$helper" bat "$work/bat-$1.ppm" "$pic"; }
start_host=$(bat_in host) && start_join=$(bat_in join) || fail "no bottom bat found"
as_join
xdotool key Left
moved_left() {
    local h j
    h=$(bat_in host) && j=$(bat_in join) && [ "$h" -lt $((start_host - 20)) ] && [ "$j" -lt $((start_join - 20)) ]
}
wait_for 5 moved_left || fail "the bottom bat did not go left in both (from $start_host and $start_join)"
pass "Left in the joining window moved the bottom bat in both: $start_host -> $(bat_in host) and $start_join -> $(bat_in join)"

# --- 3. a third window watches; the same picture at the round's end ------------
open_game watch 0 500 --watch "127.0.0.1:$port" "$code"
watch_pid=$started_pid watch_win=$started_win
grep -qx "Watching the network game at 127.0.0.1:$port." "$work/watch.out" ||
    fail "no watching message: $(cat "$work/watch.out")"
wait_for 10 eval '[[ "$(title "$watch_win")" == "ZELKO - watching: host, machine 2"*", 1 watching" ]]' ||
    fail "the watching title does not say so: $(title "$watch_win")"
wait_for 10 eval '[[ "$(title "$host_win")" == *", 1 watching" ]]' ||
    fail "the host's title does not count the watcher: $(title "$host_win")"
pass "a third window watches the match under way: '$(title "$watch_win")'; the host's '$(title "$host_win")'"

last=still2
all_three() { both "$@" && as_watch && "$@" && cp "$work/$last.ppm" "$work/watch-$last.ppm"; }
wait_for 60 all_three picture_still || fail "the round did not end in a still picture in all three windows"
for other in join watch; do
    "$helper" differ "$work/host-still2.ppm" "$work/$other-still2.ppm" 0 0 319 199 >"$work/check" &&
        fail "the host's and the $other window show different pictures at the round's end"
done
pass "all three windows show the same still picture at the round's end"

# --- 4. SIGTERM in the round's end wait ends the joining game at once -------
# ended_well NAME PID OUT SECONDS: the game ends within SECONDS with exit code
# 0, the banner after the session's lines, and a farewell.
ended_well() {
    game_pid=$2
    wait_for "$4" game_ended || fail "$1 did not end within $4 s"
    wait "$2"
    local code=$?
    [ "$code" -eq 0 ] || fail "$1 exited with $code"
    grep -qxF "ZELKO 1.00" "$3" && has_farewell "$3" || fail "no banner or farewell from $1: $(cat "$3")"
    pass "$1: exit code 0, farewell \"$(tail -n1 "$3")\""
}
kill -TERM "$join_pid"
ended_well "the joining machine, on SIGTERM while waiting for a key," "$join_pid" "$work/join.out" 2
other_pids="$host_pid $watch_pid"
wait_for 5 grep -q "machine 2 left: quit" "$work/err" || fail "the host was not told: $(cat "$work/err")"
kill -0 "$host_pid" 2>/dev/null || fail "the host's game ended with the other machine's"
pass "the host was told: $(grep "machine 2 left" "$work/err")"

# --- 5. the host closes its window -------------------------------------------
as_host
close_window
ended_well "the host" "$host_pid" "$work/out" 15
ended_well "the watching machine, with the host," "$watch_pid" "$work/watch.out" 15
other_pids="" game_pid=""

# --- 6. both recordings replay to the same scores ------------------------------
scores() { (cd "$build" && ./zelko-replay --verify "$1") | grep -i "score"; }
host_scores=$(scores "$work/host.zrec") || fail "the host's recording does not verify"
join_scores=$(scores "$work/join.zrec") || fail "the joining machine's recording does not verify"
[ "$host_scores" = "$join_scores" ] || fail "the recordings differ: '$host_scores' against '$join_scores'"
pass "both recordings verify headless, with the same scores: $host_scores"
