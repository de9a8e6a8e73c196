#!/usr/bin/env bash
# Machines in lockstep, each its own process (zelko-netpeer on the headless
# host) on 127.0.0.1, some through a bad link of ours. For every session:
# every machine ends at the same tick with the same frames and the same state
# hash, and the recording each machine kept verifies and replays to the same
# state as the others'. Then the faults: a machine that dies leaves the others
# playing on together; the host dying ends the session for everyone, with
# exit code 0.
# Usage: lockstep_session_test.sh BUILD-DIR
set -u
build=$(cd "${1:?usage: $0 BUILD-DIR}" && pwd) || exit 2
peer="$build/tests/zelko-netpeer"
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in "$work"/*.out; do [ -s "$f" ] && { echo "--- $(basename "$f"):"; tail -n 5 "$f"; }; done
    exit 1
}
pass() { echo "ok: $*"; }

# A UDP port for the host, one no other session of this run uses.
next_port=$((20000 + RANDOM % 30000))
free_port() { next_port=$((next_port + 1)); }

# session NAME SECONDS HOST-ARGS -- JOINER-ARGS -- JOINER-ARGS ...
# Starts the host and the joiners (each with its own recording), each
# stopped after SECONDS at the latest (the sanitizer build is several times
# slower), and leaves their output in $work/NAME.N.out.
session() {
    local name=$1 limit=$2
    shift 2
    free_port
    local port=$next_port
    local -a machines=()
    local current=""
    for arg in "$@"; do
        if [ "$arg" = "--" ]; then machines+=("$current"); current=""; else current+="$arg "; fi
    done
    machines+=("$current")
    local joiners=$((${#machines[@]} - 1))
    pids=()
    local n=0
    for args in "${machines[@]}"; do
        local role="--join $port K7QZ-M2XA"
        [ $n -eq 0 ] && role="--host $port K7QZ-M2XA --wait-for $joiners"
        # shellcheck disable=SC2086
        (cd "$build" && exec "$peer" $role $args --limit "$limit" --record "$work/$name.$n.zrec") \
            >"$work/$name.$n.out" 2>&1 &
        pids+=($!)
        [ $n -eq 0 ] && sleep 0.3
        n=$((n + 1))
    done
}

# Waits for every machine of the session; checks that they all ended alike.
agree() {
    local name=$1
    local n=0 first="" line
    for p in "${pids[@]}"; do
        wait "$p"
        local code=$?
        [ "$code" -eq 0 ] || fail "$name: machine $((n + 1)) exit code $code"
        line=$(grep '^exit ' "$work/$name.$n.out" | sed 's/ stalls.*//')
        [ -n "$line" ] || fail "$name: machine $((n + 1)) printed no end"
        [ -z "$first" ] && first=$line
        [ "$line" = "$first" ] || fail "$name: machine $((n + 1)) ended at '$line', machine 1 at '$first'"
        n=$((n + 1))
    done
    pids=()
    replays_agree "$name" "$n"
    pass "$name: $n machines ended alike ($first); their recordings verify and agree"
}

# Every kept recording verifies, and all replay to the same state.
replays_agree() {
    local name=$1 count=$2 first=""
    for ((i = 0; i < count; i++)); do
        (cd "$build" && ./zelko-replay --verify "$work/$name.$i.zrec") >"$work/$name.$i.replay" 2>&1 ||
            fail "$name: machine $((i + 1))'s recording: $(tr '\n' ' ' <"$work/$name.$i.replay")"
        local hash
        hash=$(grep '^state hash' "$work/$name.$i.replay")
        [ -z "$first" ] && first=$hash
        [ "$hash" = "$first" ] || fail "$name: machine $((i + 1))'s replay ends at $hash, machine 1's at $first"
    done
}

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

# A machine dies: the others are held up until the host drops it as silent,
# then play on together to the end.
session dies 600 --speed 4 --key 8000:o --key 30000:esc --key 34000:q -- --speed 4 -- --speed 4
sleep 3
kill -9 "${pids[2]}"
wait "${pids[2]}" 2>/dev/null
pids=("${pids[0]}" "${pids[1]}")
agree dies

# The host dies: the session ends for everyone, each with the farewell and
# exit code 0.
session hostdies 600 --speed 2 -- --speed 2 -- --speed 2
sleep 3
kill -9 "${pids[0]}"
for i in 1 2; do
    wait "${pids[$i]}"
    code=$?
    [ "$code" -eq 0 ] || fail "hostdies: machine $((i + 1)) exit code $code"
    grep -q "the host ended the session" "$work/hostdies.$i.out" || fail "hostdies: machine $((i + 1)) was not told"
done
pids=()
pass "hostdies: both other machines ended with exit code 0, told that the host ended the session"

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
