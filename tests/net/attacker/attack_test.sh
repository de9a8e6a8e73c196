#!/usr/bin/env bash
# Attacks on real machines of a session (zelko-netpeer, and the game itself
# where it answers alone), each by zelko-net-attacker on 127.0.0.1: none may
# keep an honest machine out, grow a machine's memory beyond a fixed bound,
# freeze the session past the outage limit, or leave a recording that does
# not verify; a hostile host is refused with one line.
# Usage: attack_test.sh BUILD-DIR [ATTACK...]  (all of them unless named:
# half_open hash_flood withhold forge flood hostile_host)
# shellcheck source=tests/net/session_lib.sh
source "$(dirname "$0")/../session_lib.sh" "${1:?usage: $0 BUILD-DIR [ATTACK...]}"
shift
attacker="$build/tests/zelko-net-attacker"
# Ends what is left of a case (an attacker, a machine that went wrong).
stop() {
    for p in "${pids[@]}"; do
        kill -9 "$p" 2>/dev/null
        wait "$p" 2>/dev/null
    done
    pids=()
}

port=$((20000 + RANDOM % 30000))
code=K7QZ-M2XA
# start NAME ARGS...: a program in the background, its output in NAME.out.
start() {
    local name=$1
    shift
    (cd "$build" && exec "$@") >"$work/$name.out" 2>&1 &
    pids+=($!)
}
# ends NAME PID CODE: the program ended with that exit code.
ends() {
    wait "$2"
    local got=$?
    [ "$got" -eq "$3" ] || fail "$1: exit code $got, want $3"
}
said() { grep -qF -- "$2" "$work/$1.out" || fail "$1 did not say '$2'"; }
# The lines "exit ..." of two machines, without the stalls, are the same.
alike() {
    local a b
    a=$(grep '^exit ' "$work/$1.out" | sed 's/ stalls.*//') b=$(grep '^exit ' "$work/$2.out" | sed 's/ stalls.*//')
    [ -n "$a" ] && [ "$a" = "$b" ] || fail "$1 and $2 ended apart: '$a', '$b'"
}
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# --- Half-open connections keep no one out --------------------------------
# A hundred handshakes begun and never finished from one address, and a few
# from forty others, asked again as the host forgets them: an honest machine
# still gets in at once and plays the game through.
half_open() {
    port=$((port + 1))
    start host "$peer" --host $port $code --wait-for 1 --speed 4 --key 8000:q --limit 60
    sleep 0.3
    start knock "$attacker" half-open $port 100 127.0.0.2 12
    for i in $(seq 3 42); do start "knock$i" "$attacker" half-open $port 2 "127.0.0.$i" 12; done
    sleep 1
    joined=$(date +%s.%N)
    start join "$peer" --join $port $code --speed 4 --limit 60
    ends host "${pids[0]}" 0
    ends join "${pids[-1]}" 0
    alike host join
    pass "half-open: 180 unfinished handshakes from 41 addresses; the honest machine got in and played ($(awk -v s="$joined" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s to the game's end)"
    stop
}

# --- A joined machine floods state hashes ----------------------------------
# It sends hashes for ever new ticks as fast as its transport takes them:
# the host and the honest machine keep no more than a fixed few of them.
# Under AddressSanitizer, freed memory is held back for a while to catch
# late uses; for the memory figures to mean anything it is reused at once.
hash_flood() {
    local ASAN_OPTIONS="quarantine_size_mb=0:thread_local_quarantine_size_kb=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
    export ASAN_OPTIONS
    port=$((port + 1))
    start host "$peer" --host $port $code --wait-for 2 --key 30000:q --limit 60
    sleep 0.3
    start flood "$attacker" hash-flood $port $code 10
    sleep 0.5
    start join "$peer" --join $port $code --limit 60
    host=${pids[0]} join=${pids[2]}
    sleep 2
    host0=$(rss_kb "$host") join0=$(rss_kb "$join")
    sleep 8
    host1=$(rss_kb "$host") join1=$(rss_kb "$join")
    sleep 3
    host2=$(rss_kb "$host") join2=$(rss_kb "$join")
    wait "${pids[1]}"
    said flood "leaving"
    sent=$(sed -n 's/^sent \([0-9]*\) hashes/\1/p' "$work/flood.out")
    echo "    hash flood: $sent hashes; host $host0 -> $host1 -> $host2 kB, joiner $join0 -> $join1 -> $join2 kB"
    for pair in "$host0 $host1" "$host0 $host2" "$join0 $join1" "$join0 $join2"; do
        set -- $pair
        [ $(($2 - $1)) -le 2048 ] || fail "hash flood: memory grew from $1 kB to $2 kB"
    done
    ends host "$host" 0
    ends join "$join" 0
    alike host join
    pass "hash flood: $sent hashes sent; neither machine grew by 2 MB"
    stop
}

# --- A joined machine answers but sends no keys ------------------------------
# Heard from all the time, it holds the session up until the outage limit
# (3 s here); then the host drops it, saying why, and the others play on.
withhold() {
    port=$((port + 1))
    start host "$peer" --host $port $code --wait-for 2 --speed 2 --outage-limit 3000 --key 16000:q --limit 60
    sleep 0.3
    start withhold "$attacker" withhold $port $code 30
    sleep 0.5
    start join "$peer" --join $port $code --speed 2 --outage-limit 3000 --limit 60
    ends host "${pids[0]}" 0
    ends join "${pids[2]}" 0
    alike host join
    said host "dropped machine 2: none of its keys came for 3 s; playing on without it"
    said join "machine 2 was dropped: the host had none of its keys for 3 s; playing on without it"
    said withhold "dropped: farewell 6 its keys stopped coming"
    pass "withheld keys: the machine was dropped after 3 s, each side told why; the other two ended alike"
    stop
}

# --- A joined machine forges a state hash -------------------------------------
# The games go out of step with it everywhere it reaches, the forger named;
# every honest machine's recording verifies up to where its game ended.
forge() {
    port=$((port + 1))
    start host "$peer" --host $port $code --wait-for 2 --speed 2 --key 30000:q --record "$work/forge.0.zrec" --limit 60
    sleep 0.3
    start forge "$attacker" forge $port $code 30
    sleep 0.5
    start join "$peer" --join $port $code --speed 2 --record "$work/forge.1.zrec" --limit 60
    ends host "${pids[0]}" 3
    wait "${pids[2]}"
    forged=$(sed -n 's/^forged the hash of tick //p' "$work/forge.out")
    [ -n "$forged" ] || fail "forge: no hash was forged"
    said host "out of step with machine 2 at tick $forged"
    for i in 0 1; do
        (cd "$build" && ./zelko-replay --verify "$work/forge.$i.zrec") >"$work/forge.$i.replay" 2>&1 ||
            fail "forge: machine $((i * 2 + 1))'s recording: $(tr '\n' ' ' <"$work/forge.$i.replay")"
    done
    pass "forged hash: the host ended naming machine 2 at tick $forged (exit 3); both honest recordings verify"
    stop
}

# --- A flood from strangers ------------------------------------------------------
# 17,000 datagrams a second of random bytes, most small, some up to 64 kB,
# from 64 ports, while two machines play: both stay in, end alike, and
# stand still waiting for each other at most 2 % of the time.
flood() {
    stat() { awk -v name="$2" '/^stats / { for (i = 2; i < NF; i += 2) if ($i == name) print $(i + 1) }' "$work/$1.out"; }
    port=$((port + 1))
    start host "$peer" --host $port $code --wait-for 1 --key 16000:q --stats 3000:13000 --limit 60
    sleep 0.3
    start join "$peer" --join $port $code --stats 3000:13000 --limit 60
    sleep 2
    start flood "$attacker" flood $port 17000 65000 10
    ends host "${pids[0]}" 0
    ends join "${pids[1]}" 0
    alike host join
    said flood "sent "
    echo "    $(cat "$work/flood.out"); stalled: host $(stat host stalled) s, joiner $(stat join stalled) s of $(stat host seconds) s"
    for m in host join; do
        awk -v s="$(stat $m seconds)" -v w="$(stat $m stalled)" 'BEGIN { exit !(s > 0 && w <= 0.02 * s) }' ||
            fail "flood: $m stood still $(stat $m stalled) s of $(stat $m seconds) s"
    done
    pass "flood: both machines stayed in the session and ended alike"
    stop
}

# --- A hostile host -------------------------------------------------------------

# hostile KIND LINES WANT WHERE PROGRAM...: a fake host welcomes the machine
# of PROGRAM, joining WHERE (a printf format for the port), with the Welcome
# KIND; it must end with exit code 3 and say WANT (in its only line, when
# LINES is "one").
hostile() {
    local kind=$1 lines=$2 want=$3 where=$4
    shift 4
    port=$((port + 1))
    pids=()
    start fake "$attacker" fake-host $port "$kind" 20
    sleep 0.3
    local t0 program
    program=$(basename "$1")
    [ "$program" = env ] && program=zelko
    t0=$(date +%s.%N)
    (cd "$build" && timeout 30 "$@" --join "$(printf "$where" $port)" $code) </dev/null >"$work/victim.out" 2>&1
    local got=$?
    [ "$got" -eq 3 ] || fail "hostile $kind ($program): exit code $got, want 3"
    grep -qF "$want" "$work/victim.out" || fail "hostile $kind ($program): did not say '$want'"
    [ "$lines" != one ] || [ "$(grep -c . "$work/victim.out")" -eq 1 ] ||
        fail "hostile $kind ($program): more than one line: $(cat "$work/victim.out")"
    echo "    $kind, $program: exit 3 after $(awk -v s="$t0" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s: $want"
    stop
}
# A Welcome no host of this game sends, to the netpeer and to the game
# itself; a host that answers and sends nothing else (the recording of that
# game verifies up to its end).
hostile_host() {
    refused="the host's welcome cannot be played"
    hostile delay-0 one "$refused: input delay 0" "%s" "$peer" --limit 30
    hostile far-start one "$refused: start tick 4000000000" "%s" "$peer" --limit 30
    hostile delay-0 one "$refused: input delay 0" "127.0.0.1:%s" env -u DISPLAY ./zelko
    hostile far-start one "$refused: start tick 4000000000" "127.0.0.1:%s" env -u DISPLAY ./zelko
    hostile silent any "the host sent none of its own keys for 7 s" "%s" "$peer" --outage-limit 2000 --limit 30 \
        --record "$work/silent.zrec"
    # Its game ended as a closed window ends it: the recording replays to there.
    (cd "$build" && ./zelko-replay --verify "$work/silent.zrec") >"$work/silent.replay" 2>&1 ||
        fail "silent host: the recording: $(tr '\n' ' ' <"$work/silent.replay")"
    pass "hostile host: refused with one line and exit code 3, or timed out naming what it withheld"
}

for attack in "${@:-half_open hash_flood withhold forge flood hostile_host}"; do
    for a in $attack; do "$a"; done
done
