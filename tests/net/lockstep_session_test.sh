#!/usr/bin/env bash
# Machines in lockstep, each its own process (zelko-netpeer on the headless
# host) on 127.0.0.1, some through a bad link of ours. For every session:
# every machine ends at the same tick with the same frames and the same state
# hash, and the recording each machine kept verifies and replays to the same
# state as the others'. Then the faults: a machine that dies leaves the others
# playing on together; the host dying ends the session for everyone, with
# exit code 0.
# Usage: lockstep_session_test.sh BUILD-DIR
# shellcheck source=tests/net/session_lib.sh
source "$(dirname "$0")/session_lib.sh"

# The menus, the options and the credits, from either machine; the other
# machine 150 ms away (round trip), beyond the longest input delay.
session menus 600 --speed 4 --key 8000:o --key 20000:esc --key 24000:c --key 40000:space \
    -- --speed 4 --impair 75,5,0,0,0 --key 15000:space --key 16000:down --key 17000:space --key 46000:q
agree menus

# A match: the host's bats steered, one machine through a link that loses,
# repeats and reorders datagrams; Esc and Q from the other machines.
session match 600 --speed 4 --key 8000:p --autoplay 22000:50000 \
    -- --speed 4 --key 54000:esc \
    -- --speed 4 --impair 5,3,0.03,0.03,0.1 --key 36000:1 --key 70000:q
agree match

# Four machines, one 30 ms (and up to 10 more) away each way.
session four 600 --speed 2 --key 8000:o --key 14000:space --key 20000:esc \
    -- --speed 2 -- --speed 2 --key 16000:down \
    -- --speed 2 --impair 30,10,0.05,0.05,0.1 --key 24000:q
agree four

# A machine dies: the others are held up until the host drops it as silent
# (after a short outage limit here), then play on together to the end.
session dies 600 --speed 4 --outage-limit 3000 --key 8000:o --key 30000:esc --key 34000:q -- --speed 4 -- --speed 4
sleep 3
kill -9 "${pids[2]}"
wait "${pids[2]}" 2>/dev/null
pids=("${pids[0]}" "${pids[1]}")
agree dies

# The host dies without a word: the others wait for it up to the outage
# limit (short here), then end with the link to the host lost, exit code 3.
session hostdies 600 --speed 2 -- --speed 2 --outage-limit 3000 -- --speed 2 --outage-limit 3000
sleep 3
kill -9 "${pids[0]}"
for i in 1 2; do
    wait "${pids[$i]}"
    code=$?
    [ "$code" -eq 3 ] || fail "hostdies: machine $((i + 1)) exit code $code"
    grep -q "lost the link to the host: nothing heard from it for 3 s" "$work/hostdies.$i.out" ||
        fail "hostdies: machine $((i + 1)) was not told"
done
pids=()
pass "hostdies: both other machines ended with exit code 3: lost the link to the host: nothing heard from it for 3 s"

# --- Real speed: what the links do to play --------------------------------

# The host steers the bats for 20 s; each other machine types a bat
# key a second. Then the host presses Esc every second: in a rally it ends
# the game at once; at a round's end or on the final scoreboard it leads to
# the menu, where a later one ends the game.
rally=(--key 8000:p --autoplay 12000:32000)
typing() { for ((t = 12500; t < 32000; t += 1000)); do echo "--key $t:$((t / 1000 % 2 + 1))"; done; }
ending=()
for ((t = 34000; t < 110000; t += 1000)); do ending+=(--key "$t:esc"); done

# A tenth of the datagrams lost each way, 40 ms round trip.
# shellcheck disable=SC2046
session lossy 150 "${rally[@]}" "${ending[@]}" --stats 12000:32000 \
    -- --impair 20,2,0.10,0,0 $(typing) --stats 12000:32000
agree lossy
steady lossy 2

# Three machines, each joining machine 300 ms round trip from the host: a
# key from one reaches the other after 600 ms and the host's wait.
# shellcheck disable=SC2046
session far 150 "${rally[@]}" "${ending[@]}" --stats 12000:32000 \
    -- --impair 150,0,0,0,0 $(typing) --stats 12000:32000 -- --impair 150,0,0,0,0 --stats 12000:32000
agree far
steady far 3

# Two machines play in the menus; a third joins from 100 ms away: it measures
# its link first, and nobody stutters for it. Its own figures begin once it
# is in.
free_port
port=$next_port
pids=()
(cd "$build" && exec "$peer" --host "$port" K7QZ-M2XA --wait-for 1 --key 12000:o --key 14000:esc --key 16000:o \
    --key 18000:esc --key 22000:q --stats 3000:20000 --limit 120 --record "$work/join.0.zrec") >"$work/join.0.out" 2>&1 &
pids+=($!)
sleep 0.3
(cd "$build" && exec "$peer" --join "$port" K7QZ-M2XA --stats 3000:20000 --limit 120 --record "$work/join.1.zrec") \
    >"$work/join.1.out" 2>&1 &
pids+=($!)
sleep 4
(cd "$build" && exec "$peer" --join "$port" K7QZ-M2XA --impair 50,0,0,0,0 --stats 6000:20000 --limit 120 \
    --record "$work/join.2.zrec") >"$work/join.2.out" 2>&1 &
pids+=($!)
agree join
steady join 3

# --- A link that goes down ------------------------------------------------

# down NAME END CUT: three machines in the menus at twice the usual pace,
# the second one's link cut as CUT (AT:MS[:way], at the game's virtual ms
# AT for MS real ms); the host ends the game at END.
down() {
    local name=$1 end=$2 cut=$3
    shift 3
    session "$name" 120 --speed 2 --key 6000:o --key "$end:esc" --key "$((end + 2000)):q" "$@" \
        -- --speed 2 --impair 2,0,0,0,0 --outage "$cut" "$@" -- --speed 2 "$@"
}
# cut_number NAME: the session's number for the cut-off machine, as the host
# names it when it first hears nothing from it (the two joining machines
# race for numbers 2 and 3).
cut_number() {
    local number
    number=$(grep -oE 'machine [0-9]+: nothing heard from it' "$work/$1.0.out" | head -n1 | grep -oE '[0-9]+')
    [ -n "$number" ] || fail "$1: the host named no machine it waited for"
    echo "$number"
}

# Down for 2 s: everyone waits, saying for whom and what is known; then on.
down blip 20000 8000:2000
agree blip
cut=$(cut_number blip)
told blip 0 "waiting for machine $cut: nothing heard from it for 1 s"
told blip 1 "waiting for the host"
told blip 1 "nothing heard from it for 1 s"
told blip 2 "waiting for machine $cut: the host has heard nothing from it for 1 s"
told blip 0 "s for machine $cut; playing on"
pass "blip: a link down for 2 s is waited out, each machine saying whose"

# Down for 15 s, with the game's own outage limit of 10 s: the host drops the
# machine and plays on with the other; the cut-off machine knows it lost
# its link.
down outage 44000 8000:15000
for n in 0 2; do
    wait "${pids[$n]}" || fail "outage: machine $((n + 1)) exit code $?"
done
wait "${pids[1]}"
code=$?
[ "$code" -eq 3 ] || fail "outage: the cut-off machine exit code $code, want 3"
cut=$(cut_number outage)
told outage 0 "dropped machine $cut: nothing heard from it for 10 s; playing on without it"
told outage 2 "machine $cut was dropped: the host heard nothing from it for 10 s; playing on without it"
told outage 1 "lost the link to the host: nothing heard from it for 10 s"
a=$(grep '^exit ' "$work/outage.0.out" | sed 's/ stalls.*//')
b=$(grep '^exit ' "$work/outage.2.out" | sed 's/ stalls.*//')
[ -n "$a" ] && [ "$a" = "$b" ] || fail "outage: the two left ended apart: '$a', '$b'"
pids=()
pass "outage: dropped after 10 s, each side told what happened; the other two ended alike ($a)"

# Only the host hears nothing (the link is down one way): the host drops the
# machine, which hears why.
down oneway 20000 8000:8000:up --outage-limit 3000
wait "${pids[0]}" || fail "oneway: the host exit code $?"
wait "${pids[2]}" || fail "oneway: the other joining machine exit code $?"
wait "${pids[1]}"
code=$?
[ "$code" -eq 3 ] || fail "oneway: the cut-off machine exit code $code, want 3"
told oneway 1 "the host dropped this machine: it heard nothing from it for 3 s"
pids=()
pass "oneway: a machine the host could not hear was dropped and told why"

# --- Signals: every wait ends at once ---------------------------------------

# gone_within NAME N SECONDS: machine N ended, with exit code 0, at most
# SECONDS after it was signalled.
gone_within() {
    local name=$1 n=$2 limit=$3 start=$4
    for ((i = 0; i < limit * 20; i++)); do
        kill -0 "${pids[$n]}" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "${pids[$n]}" 2>/dev/null && fail "$name: machine $((n + 1)) still there $limit s after the signal"
    wait "${pids[$n]}"
    local code=$?
    [ "$code" -eq 0 ] || fail "$name: machine $((n + 1)) exit code $code"
    echo "    $name: machine $((n + 1)) ended $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }') s after $5"
}
# The host shows the credits (a wait for any key) from 8 s on. SIGTERM ends
# one machine in the start-up screens, SIGHUP another in the credits; then
# the last one stops, so the host waits for it, and SIGINT ends the host in
# that wait. The stopped machine, let go, hears that the host ended the
# session and ends with what it has.
session signals 120 --key 8000:c -- -- -- --outage-limit 20000
sleep 5
t=$(date +%s.%N)
kill -TERM "${pids[1]}"
gone_within signals 1 2 "$t" "SIGTERM in the start-up screens"
sleep 7
t=$(date +%s.%N)
kill -HUP "${pids[2]}"
gone_within signals 2 2 "$t" "SIGHUP in the credits"
kill -STOP "${pids[3]}"
sleep 2
grep -q "zelko-netpeer: waiting for machine" "$work/signals.0.out" || fail "signals: the host is not waiting"
t=$(date +%s.%N)
kill -INT "${pids[0]}"
gone_within signals 0 2 "$t" "SIGINT while waiting for the stopped machine"
kill -CONT "${pids[3]}"
wait "${pids[3]}" || fail "signals: the stopped machine's exit code $?"
[ "$(grep -c "left: quit" "$work/signals.0.out")" -eq 2 ] || fail "signals: the host was not told of both leaving"
told signals 1 "ended by Terminated"
told signals 2 "ended by Hangup"
told signals 0 "ended by Interrupt"
told signals 3 "the host ended the session"
pids=()
pass "signals: SIGTERM, SIGHUP and SIGINT each ended a machine at once, in a wait of every kind"

# Joins are taken in the start-up wait and the menus only: once the host's
# match is under way, a machine is refused with the reason. The game itself
# (before any window opens) is refused a wrong code, and finding no host is
# one line too; both exit with code 3.
free_port
port=$next_port
(cd "$build" && ZELKO_NETPEER_TRACE=1 exec "$peer" --host "$port" K7QZ-M2XA --speed 4 --key 8000:p \
    --autoplay 10000 --limit 120) >"$work/late.0.out" 2>&1 &
pids=($!)
# The trace's first line comes at ten seconds of the game's time, well into the match.
for ((i = 0; i < 600; i++)); do
    grep -q '^tick' "$work/late.0.out" && break
    sleep 0.1
done
grep -q '^tick' "$work/late.0.out" || fail "late: the host's match did not get under way"
joined_late() {
    local name=$1 want=$2
    shift 2
    (cd "$build" && timeout 30 "$@") </dev/null >"$work/$name.out" 2>&1
    local code=$?
    [ "$code" -eq 3 ] || fail "$name: exit code $code, want 3"
    [ "$(grep -c . "$work/$name.out")" -eq 1 ] && grep -qF "$want" "$work/$name.out" ||
        fail "$name: want one line with '$want'"
    pass "$name: exit code 3, $(cat "$work/$name.out")"
}
joined_late late "refused: the game has left the menu" "$peer" --join "$port" K7QZ-M2XA --limit 30
joined_late wrongcode "refused to let this machine join: wrong join code" \
    env -u DISPLAY ./zelko --join "127.0.0.1:$port" K7QZ-M2XB
kill -9 "${pids[0]}"
wait "${pids[0]}" 2>/dev/null
pids=()
free_port
joined_late nohost "127.0.0.1:$next_port: the host did not answer" env -u DISPLAY ./zelko --join "127.0.0.1:$next_port" K7QZ-M2XA
