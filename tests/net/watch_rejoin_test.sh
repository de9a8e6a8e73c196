#!/usr/bin/env bash
# Watching a session and coming back to one, with real machines on
# 127.0.0.1: machines that watch join in the middle of a match, never make
# the players wait, and end with the players' game; a player whose game
# died takes its place back within the rejoin window, and is refused with
# the reason after it.
# Usage: watch_rejoin_test.sh BUILD-DIR
# shellcheck source=tests/net/session_lib.sh
source "$(dirname "$0")/session_lib.sh"

# Esc every second from virtual ms FROM on: it ends a rally, then leads to
# the menu, where the next one ends the game.
escapes() { for ((t = $1; t < $1 + 8000; t += 1000)); do echo "--key $t:esc"; done; }

# --- Watching ----------------------------------------------------------------

# Two players in a match at twice the usual pace, the host's bats steered.
# Once the match is under way, eight machines come to watch, one of them
# 150 ms away each way. The players' figures are taken from well after the
# watchers caught up: they never wait for anyone.
free_port
port=$next_port
pids=()
# shellcheck disable=SC2046
machine watch 0 300 --host "$port" K7QZ-M2XA --wait-for 1 --speed 2 --key 8000:p --autoplay 10000:50000 \
    --stats 24000:50000 $(escapes 52000)
sleep 0.3
machine watch 1 300 --join "$port" K7QZ-M2XA --speed 2 --stats 24000:50000
# The match begins at 8 s of the game's time, 4 s here.
sleep 7
for n in 2 3 4 5 6 7 8; do machine watch "$n" 300 --watch "$port" K7QZ-M2XA --speed 2; done
machine watch 9 300 --watch "$port" K7QZ-M2XA --speed 2 --impair 150,0,0,0,0
for n in 2 9; do await watch "$n" "zelko-netpeer: watching" 20; done
agree watch
# Waiting for the far watcher would take a round trip, 43 ticks at this
# pace, and its link would ask for an input delay of over 21; a busy test
# machine may wake a player a little late now and then.
steady watch 2
for n in 0 1; do
    longest=$(stat watch "$n" longest) delay=$(stat watch "$n" delay-end)
    [ -n "${ZELKO_SANITIZED:-}" ] || awk -v l="$longest" 'BEGIN { exit !(l < 0.1) }' || fail "watch: player $((n + 1)) waited $longest s at once"
    [ "$delay" -lt 10 ] || fail "watch: player $((n + 1))'s input delay became $delay with a far watcher"
done
pass "watch: the players never waited for the eight watchers, nor took their input delay from them"

# --- Coming back ---------------------------------------------------------------

# Three players in a match at twice the usual pace; a place waits 5 s for
# the machine that left it. One player's game dies without a word and comes
# back at once: it gets its number back, catches up, and its own keys then
# end the match and the game for everyone. Another quits, and comes back too
# late: refused with the reason.
free_port
port=$next_port
pids=()
machine rejoin 0 300 --host "$port" K7QZ-M2XA --wait-for 2 --speed 2 --rejoin-window 5000 --key 8000:p \
    --autoplay 10000:40000
sleep 0.3
machine rejoin 1 300 --join "$port" K7QZ-M2XA --speed 2
machine rejoin 2 300 --join "$port" K7QZ-M2XA --speed 2
await rejoin 1 "in as machine" 20
number=$(grep -oE 'in as machine [0-9]+' "$work/rejoin.1.out" | grep -oE '[0-9]+')
sleep 7
kill -9 "${pids[1]}"
wait "${pids[1]}" 2>/dev/null
# A game started again takes a moment; the host takes its old connection
# for gone once it has been quiet a second.
sleep 1.5
machine rejoin 3 300 --join "$port" K7QZ-M2XA --speed 2 --key 54000:esc --key 70000:q
pids=("${pids[0]}" "${pids[2]}" "${pids[3]}")
await rejoin 3 "in as machine $number" 20
await rejoin 0 "machine $number is back in its place" 20
await rejoin 2 "machine $number is back in its place" 20

kill -TERM "${pids[1]}"
wait "${pids[1]}" || fail "rejoin: the machine that quit exit code $?"
sleep 6
(cd "$build" && timeout 30 "$peer" --join "$port" K7QZ-M2XA --limit 30) </dev/null >"$work/late.out" 2>&1
code=$?
[ "$code" -eq 3 ] || fail "rejoin: the late machine exit code $code, want 3"
grep -qF "refused: the game is under way, and the place of the machine that left waits for it no longer" \
    "$work/late.out" || fail "rejoin: the late machine was not told why: $(cat "$work/late.out")"

# The host and the machine that came back end alike, by its keys.
pids=("${pids[0]}" "${pids[2]}")
agree rejoin 0 3
pass "rejoin: machine $number came back in its place and ended the game; a machine 6 s late was refused"
