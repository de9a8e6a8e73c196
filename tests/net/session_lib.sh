# What the tests of network sessions share: machines of a session, each its
# own process (zelko-netpeer on the headless host) on 127.0.0.1, and the
# checks on how they ended. Sourced with the build folder as $1; the caller
# sets nothing before.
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
        machine "$name" "$n" "$limit" $role $args
        [ $n -eq 0 ] && sleep 0.3
        n=$((n + 1))
    done
}

# machine NAME N SECONDS ARGS...: starts machine N of session NAME, stopped
# after SECONDS at the latest, its recording and output in $work/NAME.N.*.
machine() {
    local name=$1 n=$2 limit=$3
    shift 3
    (cd "$build" && exec "$peer" "$@" --limit "$limit" --record "$work/$name.$n.zrec") >"$work/$name.$n.out" 2>&1 &
    pids+=($!)
}

# await NAME N TEXT SECONDS: waits until machine N has said TEXT.
await() {
    for ((i = 0; i < $4 * 10; i++)); do
        grep -qF -- "$3" "$work/$1.$2.out" && return
        sleep 0.1
    done
    fail "$1: machine $(($2 + 1)) did not say '$3' within $4 s"
}

# agree NAME [N ...]: waits for every machine of the session (the pids, in
# order: machines N ..., or 0, 1, ...); checks that they all ended alike.
agree() {
    local name=$1
    shift
    local -a numbers=("$@")
    local i first="" line
    [ ${#numbers[@]} -gt 0 ] || for ((i = 0; i < ${#pids[@]}; i++)); do numbers+=("$i"); done
    for ((i = 0; i < ${#pids[@]}; i++)); do
        local n=${numbers[$i]}
        wait "${pids[$i]}"
        local code=$?
        [ "$code" -eq 0 ] || fail "$name: machine $((n + 1)) exit code $code"
        line=$(grep '^exit ' "$work/$name.$n.out" | sed 's/ stalls.*//')
        [ -n "$line" ] || fail "$name: machine $((n + 1)) printed no end"
        [ -z "$first" ] && first=$line
        [ "$line" = "$first" ] || fail "$name: machine $((n + 1)) ended at '$line', machine 1 at '$first'"
    done
    pids=()
    replays_agree "$name" "${numbers[@]}"
    pass "$name: ${#numbers[@]} machines ended alike ($first); their recordings verify and agree"
}

# replays_agree NAME N ...: the recordings of machines N ... verify, and all
# replay to the same state.
replays_agree() {
    local name=$1 first=""
    shift
    for i in "$@"; do
        (cd "$build" && ./zelko-replay --verify "$work/$name.$i.zrec") >"$work/$name.$i.replay" 2>&1 ||
            fail "$name: machine $((i + 1))'s recording: $(tr '\n' ' ' <"$work/$name.$i.replay")"
        local hash
        hash=$(grep '^state hash' "$work/$name.$i.replay")
        [ -z "$first" ] && first=$hash
        [ "$hash" = "$first" ] || fail "$name: machine $((i + 1))'s replay ends at $hash, machine 1's at $first"
    done
}

# stat NAME N FIELD: a figure of machine N's stats line.
stat() { awk -v name="$3" '/^stats / { for (i = 2; i < NF; i += 2) if ($i == name) print $(i + 1) }' "$work/$1.$2.out"; }
# told NAME N TEXT: machine N told the player TEXT.
told() { grep -qF -- "$3" "$work/$1.$2.out" || fail "$1: machine $(($2 + 1)) did not say '$3'"; }
# steady NAME COUNT: over each machine's stats window, the game stood still
# waiting for the others at most 2 % of the time (a busy test machine may
# wake a process late now and then; a lost datagram held the old transport
# up for its resend, half the time at a tenth lost). The sanitized build
# (ZELKO_SANITIZED) only shows the figures: its pace is not the game's.
steady() {
    local name=$1 count=$2 n
    for ((n = 0; n < count; n++)); do
        local seconds stalled stalls
        seconds=$(stat "$name" "$n" seconds) stalled=$(stat "$name" "$n" stalled) stalls=$(stat "$name" "$n" stalls)
        [ -n "$seconds" ] || fail "$name: machine $((n + 1)) printed no figures"
        [ -n "${ZELKO_SANITIZED:-}" ] || awk -v s="$seconds" -v w="$stalled" 'BEGIN { exit !(w <= 0.02 * s) }' ||
            fail "$name: machine $((n + 1)) stood still $stalled s of $seconds s ($stalls stalls)"
        echo "    $name: machine $((n + 1)): $stalls stalls, $stalled s of $seconds s, input delay $(stat "$name" "$n" delay)"
    done
}
