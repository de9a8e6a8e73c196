#!/usr/bin/env bash
# Network play, measured: two machines (zelko-netpeer processes) on
# 127.0.0.1 play a match at real speed, the joiner through our impaired
# link, for round trips of 0, 30, 60, 100 and 150 ms, each with no loss and
# with 2 % of the datagrams lost each way. The host steers the bats so the
# rally goes on; the joiner types a bat key every second. Over the rally,
# for each machine: the input delay most ticks were played at, stalls per
# minute, the bytes ENet sent and received per second, and the CPU this
# adds to the same game played alone (zelko-netpeer --solo: the same keys,
# paced to real time the same way, no session).
#
# Usage: net_bench.sh [--build DIR] [--seconds N]
#   --build DIR   the build folder (default: build/ beside bench/)
#   --seconds N   seconds of rally per setting (default 60, at least 5)
# Exit: 0 when every target is met, 1 when one is missed, 2 when the
# benchmark could not run.
set -u

build="$(cd "$(dirname "$0")/.." && pwd)/build"
seconds=60
usage() {
    echo "net_bench.sh: $1 (usage: net_bench.sh [--build DIR] [--seconds N])" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case $1 in
    --build) [ $# -ge 2 ] || usage "missing value after --build"; build=$2; shift 2 ;;
    --seconds)
        [ $# -ge 2 ] || usage "missing value after --seconds"
        if ! [[ $2 =~ ^[0-9]+$ ]] || [ "$2" -lt 5 ] || [ "$2" -gt 3600 ]; then
            usage "--seconds wants a whole number from 5 to 3600, not '$2'"
        fi
        seconds=$2
        shift 2
        ;;
    *) usage "unknown argument '$1'" ;;
    esac
done
[ -d "$build" ] || usage "no build folder '$build'"
build=$(cd "$build" && pwd)
peer="$build/tests/zelko-netpeer"
[ -x "$peer" ] || usage "no $peer (cmake --build $build --target zelko-netpeer)"

# Targets.
max_bytes_per_second=4000
max_cpu_added=0.5
no_stalls_up_to_rtt=60

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

# The game, in virtual milliseconds: Play at 8 s, the match is on by 22 s;
# the rally that is measured lasts from then on for the seconds asked.
rally_from=22000
rally_to=$((rally_from + seconds * 1000))
# Both machines are stopped by then at the latest.
limit=$((rally_to / 1000 + 200))

# The host steers every bat; the joiner nudges the first bat each second.
# From 2 s after the rally (when the steering's last keys are in) the host
# presses Esc every second: in a rally it ends the game at once; at a
# round's end or on the final scoreboard it leads to the menu (the fades
# take a while and throw keys away), where a later one ends the game.
host_keys=(--key 8000:p --autoplay "$rally_from:$rally_to")
joiner_keys=()
ends=()
for ((t = rally_from + 500; t < rally_to; t += 1000)); do joiner_keys+=(--key "$t:$((t / 1000 % 2 + 1))"); done
for ((t = rally_to + 2000; t < rally_to + 150000; t += 1000)); do ends+=(--key "$t:esc"); done
stats=(--stats "$rally_from:$rally_to")

# A UDP port nothing listens on.
port() {
    local p
    while :; do
        p=$((20000 + RANDOM % 30000))
        ss -Hluan 2>/dev/null | awk '{print $4}' | grep -q ":$p\$" || { echo "$p"; return; }
    done
}

# field FILE NAME: the value after NAME on the stats line of FILE.
field() {
    awk -v name="$2" '/^stats / { for (i = 2; i < NF; i += 2) if ($i == name) print $(i + 1) }' "$1"
}

fail_run() {
    echo "net_bench.sh: $1" >&2
    for f in "$work"/*.out; do [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; tail -n 3 "$f" | tr -d '\0' >&2; }; done
    exit 2
}

# Waits for the machines just started; each must end with code 0 and stats.
finish() {
    local name=$1 n=0
    for p in "${pids[@]}"; do
        wait "$p" || fail_run "$name: machine $((n + 1)) ended with code $?"
        n=$((n + 1))
    done
    pids=()
}

# The game alone, twice side by side (two processes, as in a session):
# the CPU it takes without network play.
echo "Network play benchmark: $seconds s of rally per setting, at real speed; the game alone first." >&2
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
for n in 0 1; do
    (cd "$build" && exec "$peer" --solo "${host_keys[@]}" "${joiner_keys[@]}" "${ends[@]}" "${stats[@]}" \
        --limit "$limit") >"$work/solo.$n.out" 2>&1 &
    pids+=($!)
done
finish solo
solo_cpu=$(for n in 0 1; do echo "$(field "$work/solo.$n.out" cpu) $(field "$work/solo.$n.out" seconds)"; done |
    awk '{ c += $1; s += $2 } END { printf "%.4f", 100 * c / s }')

# session NAME ONE-WAY-MS LOSS
session() {
    local name=$1 port
    port=$(port)
    pids=()
    (cd "$build" && exec "$peer" --host "$port" K7QZ-M2XA --wait-for 1 "${host_keys[@]}" "${ends[@]}" "${stats[@]}" \
        --limit "$limit") >"$work/$name.0.out" 2>&1 &
    pids+=($!)
    sleep 0.3
    (cd "$build" && exec "$peer" --join "$port" K7QZ-M2XA --impair "$2,2,$3,0,0" "${joiner_keys[@]}" "${stats[@]}" \
        --limit "$limit") >"$work/$name.1.out" 2>&1 &
    pids+=($!)
    finish "$name"
    # Machines that ended apart: the session broke (a machine dropped).
    local a b
    a=$(grep -a '^exit ' "$work/$name.0.out" | sed 's/ stalls.*//')
    b=$(grep -a '^exit ' "$work/$name.1.out" | sed 's/ stalls.*//')
    [ -n "$a" ] && [ "$a" = "$b" ] && return 0
    echo "    the machines ended apart: '$a', '$b'" >&2
    for n in 0 1; do grep -a '^zelko-netpeer:' "$work/$name.$n.out" | sed "s/^/    machine $((n + 1)): /" >&2; done
    return 1
}

# per_s COUNT SECONDS FORMAT [FACTOR]: a rate.
per_s() { awk -v x="$1" -v s="$2" -v f="$3" -v k="${4:-1}" 'BEGIN { printf f, (s > 0 ? k * x / s : 0) }'; }

tick_ms() { awk -v t="$1" 'BEGIN { printf "%.0f", t * 1000 / 70.086 }'; }

missed=()
rows=()
for rtt in 0 30 60 100 150; do
    for loss in 0 2; do
        name="rtt$rtt-loss$loss"
        echo "  $rtt ms round trip, $loss % loss ..." >&2
        broke=""
        session "$name" $((rtt / 2)) "0.0$loss" || broke=" (broke)"
        [ -z "$broke" ] || missed+=("$name: the session broke, the machines ended apart")
        cells=()
        for n in 0 1; do
            f="$work/$name.$n.out"
            s=$(field "$f" seconds)
            delay=$(field "$f" delay)
            cells[n]="$delay ($(tick_ms "$delay") ms)|$(per_s "$(field "$f" stalls)" "$s" %.1f 60)"
            cells[n]+="|$(per_s "$(field "$f" sent)" "$s" %.0f)|$(per_s "$(field "$f" received)" "$s" %.0f)"
            cells[n]+="|$(awk -v c="$(field "$f" cpu)" -v s="$s" -v solo="$solo_cpu" \
                'BEGIN { printf "%+.2f", (s > 0 ? 100 * c / s - solo : 0) }')"
        done
        IFS='|' read -r hd hs hsent hrecv hcpu <<<"${cells[0]}"
        IFS='|' read -r jd js jsent jrecv jcpu <<<"${cells[1]}"
        rows+=("| $rtt ms | $loss %$broke | $hd / $jd | $hs / $js | $hsent / $hrecv | $jsent / $jrecv | $hcpu / $jcpu |")
        for b in "host sent $hsent" "host received $hrecv" "joiner sent $jsent" "joiner received $jrecv"; do
            [ "${b##* }" -lt "$max_bytes_per_second" ] || missed+=("$name: $b bytes/s")
        done
        for c in "host $hcpu" "joiner $jcpu"; do
            awk -v c="${c#* }" -v m="$max_cpu_added" 'BEGIN { exit !(c < m) }' || missed+=("$name: $c % of a core added")
        done
        if [ "$loss" = 0 ] && [ "$rtt" -le "$no_stalls_up_to_rtt" ] && { [ "$hs" != 0.0 ] || [ "$js" != 0.0 ]; }; then
            missed+=("$name: stalls $hs / $js a minute")
        fi
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

echo "Network play: two machines on 127.0.0.1, the joiner through the impaired link (each way: half the"
echo "round trip, 0-2 ms of jitter, the loss given); $seconds s of rally each, at real speed. Figures are"
echo "host / joiner. Bytes as ENet counts them (its headers, not UDP's or IP's). CPU: the machine's main"
echo "thread against the game alone ($solo_cpu % of a core), in % of a core."
echo
echo "| round trip | loss | input delay, ticks | stalls a minute | host: sent / received, B/s | joiner: sent / received, B/s | CPU added, % |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "Targets: under $max_bytes_per_second bytes/s each way for each machine; under $max_cpu_added % of a core added;"
echo "no stalls at up to $no_stalls_up_to_rtt ms round trip without loss."
if [ ${#missed[@]} -gt 0 ]; then
    printf 'MISSED: %s\n' "${missed[@]}"
    exit 1
fi
echo "All targets met."
