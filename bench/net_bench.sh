#!/usr/bin/env bash
# Network play, measured: a host and one to three joining machines
# (zelko-netpeer processes) on 127.0.0.1 play a match at real speed, each
# joining machine through its own impaired link (the tests' relay), for a
# table of round trips and losses. With --lab (as root), each machine runs in
# a network namespace of its own instead, joined to the others by veth pairs
# through an impairing link: the kernel's netem where the kernel has it, or
# else zelko-lab-bridge, a switch in a namespace of its own that impairs the
# frames in user space. The round trip varies by the jitter asked
# for either way (10 % unless told), and the loss is the share of datagrams
# lost each way. The host steers the bats so the rally goes on; each joining
# machine types a bat key every second. Over the rally, for each machine: the
# input delay most ticks were played at, stalls a minute (ticks it waited
# for another machine) and the longest, bytes a second each way on the wire
# (UDP and IP headers counted: 28 bytes a datagram), the CPU this adds to the
# same game played alone (zelko-netpeer --solo: the same keys, paced to real
# time the same way, no session); and whether every machine ended with the
# same state hash.
#
# Usage: net_bench.sh [--build DIR] [--seconds N] [--machines N] [--rtt "MS ..."]
#                     [--loss "PCT ..."] [--jitter PCT] [--extra] [--lab]
#   --build DIR     the build folder (default: build/ beside bench/)
#   --seconds N     seconds of rally per setting (default 60, at least 5)
#   --machines N    machines in the session, 2 to 4 (default 3)
#   --rtt "..."     round trips in ms (default "0 50 100 150 200 300")
#   --loss "..."    losses in % (default "0 1 3 10")
#   --jitter PCT    how much each round trip varies either way (default 10)
#   --extra         one more setting: 100 ms, 1 % loss, 2 % duplicated, 5 % reordered
#   --lab           the machines in network namespaces (addresses 10.77.0.0/24 in
#                   them only), through netem or zelko-lab-bridge
# Exit: 0 when every target is met, 1 when one is missed, 2 when the
# benchmark could not run.
set -u

build="$(cd "$(dirname "$0")/.." && pwd)/build"
seconds=60
machines=3
rtts="0 50 100 150 200 300"
losses="0 1 3 10"
jitter=10
extra=""
lab=""
usage() {
    echo "net_bench.sh: $1 (usage: net_bench.sh [--build DIR] [--seconds N] [--machines N] [--rtt \"MS ...\"]" \
        "[--loss \"PCT ...\"] [--jitter PCT] [--extra] [--lab])" >&2
    exit 2
}
number() { [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -ge "$3" ] && [ "$2" -le "$4" ] || usage "$1 wants a whole number from $3 to $4, not '$2'"; }
while [ $# -gt 0 ]; do
    case $1 in
    --build) [ $# -ge 2 ] || usage "missing value after --build"; build=$2; shift 2 ;;
    --seconds) [ $# -ge 2 ] || usage "missing value after --seconds"; number "$1" "$2" 5 3600; seconds=$2; shift 2 ;;
    --machines) [ $# -ge 2 ] || usage "missing value after --machines"; number "$1" "$2" 2 4; machines=$2; shift 2 ;;
    --rtt)
        [ $# -ge 2 ] || usage "missing value after --rtt"
        for r in $2; do number --rtt "$r" 0 2000; done
        rtts=$2
        shift 2
        ;;
    --loss)
        [ $# -ge 2 ] || usage "missing value after --loss"
        for l in $2; do number --loss "$l" 0 50; done
        losses=$2
        shift 2
        ;;
    --jitter) [ $# -ge 2 ] || usage "missing value after --jitter"; number "$1" "$2" 0 100; jitter=$2; shift 2 ;;
    --extra) extra=1; shift ;;
    --lab) lab=1; shift ;;
    *) usage "unknown argument '$1'" ;;
    esac
done
[ -d "$build" ] || usage "no build folder '$build'"
build=$(cd "$build" && pwd)
peer="$build/tests/zelko-netpeer"
[ -x "$peer" ] || usage "no $peer (cmake --build $build --target zelko-netpeer)"

# Targets: no stalls up to this round trip and loss, at most this many a
# minute at a tenth lost; bytes a second each way, joining machine and host.
no_stalls_rtt=150
no_stalls_loss=3
max_stalls_lossy=1
max_joiner_bytes=4000
max_host_bytes=$((machines == 4 ? 12000 : 4000 * (machines - 1)))

work=$(mktemp -d)
pids=()
namespaces=()
bridge_pid=""
cleanup() {
    for p in "${pids[@]}" $bridge_pid; do kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
    for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

# The laboratory: machine n in namespace zl<pid>-n at 10.77.0.(n+1), its
# veth end m<n> there and p<n> in the switch's namespace zl<pid>-s.
netem=""
if [ -n "$lab" ]; then
    [ "$(id -u)" -eq 0 ] || usage "--lab needs root (network namespaces)"
    command -v ip >/dev/null || usage "--lab needs ip (iproute2)"
    tag="zl$$"
    switch_ns="$tag-s"
    ns_of() { echo "$tag-$1"; }
    ip netns add "$switch_ns" || usage "cannot make a network namespace"
    namespaces+=("$switch_ns")
    ip -n "$switch_ns" link set lo up
    for ((n = 0; n < machines; n++)); do
        ns=$(ns_of "$n")
        ip netns add "$ns" || usage "cannot make a network namespace"
        namespaces+=("$ns")
        ip link add "${tag}m$n" netns "$ns" type veth peer name "${tag}p$n" netns "$switch_ns" ||
            usage "cannot make a veth pair"
        ip -n "$ns" link set lo up
        ip -n "$ns" addr add "10.77.0.$((n + 1))/24" dev "${tag}m$n"
        ip -n "$ns" link set "${tag}m$n" up
        ip -n "$switch_ns" link set "${tag}p$n" up
    done
    # netem where the kernel has it: a Linux bridge joins the ports, and each
    # joining machine's link is impaired on both its ends.
    if ip netns exec "$(ns_of 1)" tc qdisc add dev "${tag}m1" root netem delay 1ms 2>/dev/null; then
        netem=1
        ip -n "$switch_ns" link add br0 type bridge
        for ((n = 0; n < machines; n++)); do ip -n "$switch_ns" link set "${tag}p$n" master br0; done
        ip -n "$switch_ns" link set br0 up
    else
        bridge="$build/bench/zelko-lab-bridge"
        [ -x "$bridge" ] || usage "no netem here, and no $bridge (cmake --build $build --target zelko-lab-bridge)"
    fi
fi
# in_ns N: the command line prefix that runs machine N where it lives.
in_ns() { [ -n "$lab" ] && echo "ip netns exec $(ns_of "$1")"; }
# Where machine N reaches the host, and where the host listens.
address() { if [ -n "$lab" ]; then echo "--address 10.77.0.1"; fi; }

# The game, in virtual milliseconds: Play at 8 s, the match is on by 22 s;
# the rally that is measured lasts from then on for the seconds asked.
rally_from=22000
rally_to=$((rally_from + seconds * 1000))
# Every machine is stopped by then at the latest.
limit=$((rally_to / 1000 + 200))

# The host steers every bat; the others nudge a bat each second. From 2 s
# after the rally the host presses Esc every second: in a rally it ends the
# game at once; at a round's end or on the final scoreboard it leads to the
# menu (the fades take a while and throw keys away), where a later one ends
# the game.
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

# field FILE NAME: the value after NAME on the stats line of FILE. The traffic
# on the wire is ENet's bytes and 28 bytes a datagram (the ip- fields where
# zelko-netpeer gives them).
field() {
    awk -v name="$2" '/^stats / {
        for (i = 2; i < NF; i += 2) v[$i] = $(i + 1)
        if (name == "ip-sent" && !("ip-sent" in v)) v[name] = v["sent"] + 28 * v["datagrams-sent"]
        if (name == "ip-received" && !("ip-received" in v)) v[name] = v["received"] + 28 * v["datagrams-received"]
        if (name == "longest" && !("longest" in v)) v[name] = "?"
        print v[name]
    }' "$1"
}

fail_run() {
    echo "net_bench.sh: $1" >&2
    for f in "$work"/*.out; do [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; tail -n 3 "$f" | tr -d '\0' >&2; }; done
    exit 2
}

# Waits for the machines just started; each must end with code 0.
finish() {
    local name=$1 n=0
    for p in "${pids[@]}"; do
        wait "$p" || fail_run "$name: machine $((n + 1)) ended with code $?"
        n=$((n + 1))
    done
    pids=()
}

# The game alone, once for each machine, side by side: the CPU it takes
# without network play.
echo "Network play benchmark: $machines machines, $seconds s of rally per setting, at real speed; the game alone first." >&2
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
for ((n = 0; n < machines; n++)); do
    (cd "$build" && exec "$peer" --solo "${host_keys[@]}" "${joiner_keys[@]}" "${ends[@]}" "${stats[@]}" \
        --limit "$limit") >"$work/solo.$n.out" 2>&1 &
    pids+=($!)
done
finish solo
solo_cpu=$(for ((n = 0; n < machines; n++)); do echo "$(field "$work/solo.$n.out" cpu) $(field "$work/solo.$n.out" seconds)"; done |
    awk '{ c += $1; s += $2 } END { printf "%.4f", 100 * c / s }')

# impair ONE-WAY JITTER LOSS DUPLICATE REORDER (ms, ms, shares): the lab's
# links for the next session, started with it (the switch) or set now
# (netem, on both ends of each joining machine's link).
impair() {
    [ -n "$lab" ] || return 0
    local n ports=(--port "${tag}p0")
    for ((n = 1; n < machines; n++)); do
        if [ -n "$netem" ]; then
            # netem's jitter goes either way of its delay: the middle of the span.
            local figures=(delay "$(awk -v d="$1" -v j="$2" 'BEGIN { print d + j / 2 }')ms"
                "$(awk -v j="$2" 'BEGIN { print j / 2 }')ms" loss "$(awk -v l="$3" 'BEGIN { print 100 * l }')%"
                duplicate "$(awk -v d="$4" 'BEGIN { print 100 * d }')%" reorder "$(awk -v r="$5" 'BEGIN { print 100 * r }')%")
            ip netns exec "$(ns_of "$n")" tc qdisc replace dev "${tag}m$n" root netem "${figures[@]}"
            ip netns exec "$switch_ns" tc qdisc replace dev "${tag}p$n" root netem "${figures[@]}"
        else
            ports+=(--port "${tag}p$n:$1,$2,$3,$4,$5")
        fi
    done
    if [ -z "$netem" ]; then
        # shellcheck disable=SC2046
        ip netns exec "$switch_ns" "$bridge" --seconds "$limit" "${ports[@]}" >"$work/bridge.out" 2>&1 &
        bridge_pid=$!
        sleep 0.2
    fi
}

# session NAME IMPAIR: the host, and each other machine through a link of its
# own impaired as IMPAIR (one-way ms, jitter ms, loss, duplicated, reordered).
session() {
    local name=$1 impair=$2 port n
    port=$(port)
    pids=()
    # shellcheck disable=SC2086
    impair ${impair//,/ }
    local through=(--impair "$impair")
    [ -n "$lab" ] && through=()
    # shellcheck disable=SC2046
    (cd "$build" && exec $(in_ns 0) "$peer" --host "$port" K7QZ-M2XA $(address) --wait-for $((machines - 1)) \
        "${host_keys[@]}" "${ends[@]}" "${stats[@]}" --limit "$limit") >"$work/$name.0.out" 2>&1 &
    pids+=($!)
    sleep 0.3
    for ((n = 1; n < machines; n++)); do
        # shellcheck disable=SC2046
        (cd "$build" && exec $(in_ns "$n") "$peer" --join "$port" K7QZ-M2XA $(address) "${through[@]}" \
            "${joiner_keys[@]}" "${stats[@]}" --limit "$limit") >"$work/$name.$n.out" 2>&1 &
        pids+=($!)
    done
    finish "$name"
    if [ -n "$bridge_pid" ]; then
        kill "$bridge_pid" 2>/dev/null
        wait "$bridge_pid" 2>/dev/null
        bridge_pid=""
    fi
}

# The end every machine printed, without its stall count.
ends_alike() {
    local name=$1 first="" n line
    for ((n = 0; n < machines; n++)); do
        line=$(grep -a '^exit ' "$work/$name.$n.out" | sed 's/ stalls.*//')
        [ -n "$line" ] || return 1
        [ -z "$first" ] && first=$line
        [ "$line" = "$first" ] || return 1
    done
}

rate() { awk -v x="$1" -v s="$2" -v f="$3" -v k="${4:-1}" 'BEGIN { printf f, (s > 0 ? k * x / s : 0) }'; }
tick_ms() { awk -v t="$1" 'BEGIN { printf "%.0f", t * 1000 / 70.086 }'; }
most() { printf '%s\n' "$@" | sort -g | tail -n1; }

missed=()
rows=()
# cell NAME RTT LOSS DUPLICATE REORDER: one setting, one row.
cell() {
    local name=$1 rtt=$2 loss=$3 dup=$4 reorder=$5
    # Each way half the round trip, varying by the jitter either way.
    local half=$((rtt / 2)) spread one_way
    spread=$((half * jitter / 100))
    one_way=$((half - spread))
    echo "  $rtt ms round trip, $loss % loss${dup:+, $dup % duplicated, $reorder % reordered} ..." >&2
    session "$name" "$one_way,$((2 * spread)),$(awk -v l="$loss" 'BEGIN { print l / 100 }'),$(awk -v d="$dup" 'BEGIN { print d / 100 }'),$(awk -v r="$reorder" 'BEGIN { print r / 100 }')"
    local alike="yes"
    ends_alike "$name" || alike="NO"
    local n delays=() stalls=() longest=() sent=() received=() cpu=()
    for ((n = 0; n < machines; n++)); do
        local f="$work/$name.$n.out" s
        s=$(field "$f" seconds)
        delays+=("$(field "$f" delay)")
        stalls+=("$(rate "$(field "$f" stalls)" "$s" %.1f 60)")
        longest+=("$(field "$f" longest)")
        sent+=("$(rate "$(field "$f" ip-sent)" "$s" %.0f)")
        received+=("$(rate "$(field "$f" ip-received)" "$s" %.0f)")
        cpu+=("$(awk -v c="$(field "$f" cpu)" -v s="$s" -v solo="$solo_cpu" 'BEGIN { printf "%+.2f", (s > 0 ? 100 * c / s - solo : 0) }')")
    done
    local jd js jl jsent jrecv jcpu
    jd=$(most "${delays[@]:1}") js=$(most "${stalls[@]:1}") jl=$(most "${longest[@]:1}")
    jsent=$(most "${sent[@]:1}") jrecv=$(most "${received[@]:1}") jcpu=$(most "${cpu[@]:1}")
    rows+=("| $rtt ms | $loss %${dup:+, dup $dup %, reorder $reorder %} | ${delays[0]} / $jd ($(tick_ms "${delays[0]}") / $(tick_ms "$jd") ms) | ${stalls[0]} / $js | ${longest[0]} / $jl s | ${sent[0]} / ${received[0]} | $jsent / $jrecv | ${cpu[0]} / $jcpu | $alike |")
    [ "$alike" = yes ] || missed+=("$name: the machines ended apart")
    local worst
    worst=$(most "${stalls[@]}")
    if [ "$rtt" -le "$no_stalls_rtt" ] && [ "$loss" -le "$no_stalls_loss" ]; then
        [ "$worst" = 0.0 ] || missed+=("$name: $worst stalls a minute")
    elif [ "$loss" -ge 10 ]; then
        awk -v w="$worst" -v m="$max_stalls_lossy" 'BEGIN { exit !(w <= m) }' || missed+=("$name: $worst stalls a minute")
    fi
    [ "$jsent" -lt "$max_joiner_bytes" ] && [ "$jrecv" -lt "$max_joiner_bytes" ] ||
        missed+=("$name: a joining machine sent / received $jsent / $jrecv bytes/s")
    [ "${sent[0]}" -lt "$max_host_bytes" ] && [ "${received[0]}" -lt "$max_host_bytes" ] ||
        missed+=("$name: the host sent / received ${sent[0]} / ${received[0]} bytes/s")
}

for rtt in $rtts; do
    for loss in $losses; do cell "rtt$rtt-loss$loss" "$rtt" "$loss" "" ""; done
done
[ -n "$extra" ] && cell "rtt100-mixed" 100 1 2 5
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

where="on 127.0.0.1, each joining machine through its own impaired link"
[ -n "$lab" ] && where="each in a network namespace, each joining machine's link impaired by ${netem:+netem}${netem:-zelko-lab-bridge}"
echo "Network play: $machines machines $where (each way:"
echo "half the round trip, +-$jitter % of it, the loss given); $seconds s of rally each, at real speed. Figures are"
echo "host / joining machines (the most of them). Bytes a second each way on the wire: UDP and IP headers"
echo "counted. CPU: each machine's main thread against the game alone ($solo_cpu % of a core), in % of a core."
echo
echo "| round trip | loss | input delay, ticks | stalls a minute | longest stall | host: sent / received, B/s | joining: sent / received, B/s | CPU added, % | same hash |"
echo "|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "Targets: no stalls up to $no_stalls_rtt ms and $no_stalls_loss % loss; at most $max_stalls_lossy a minute at 10 % loss;"
echo "under $max_joiner_bytes bytes/s each way for a joining machine, under $max_host_bytes for the host; the same hash everywhere."
if [ ${#missed[@]} -gt 0 ]; then
    printf 'MISSED: %s\n' "${missed[@]}"
    exit 1
fi
echo "All targets met."
