#!/usr/bin/env bash
# What each machine of a network game keeps when the game ends, in windows on
# this machine (loopback), each machine with a home folder of its own:
#  1. out of step: the host and machine 2 play with the build's ZELKO.PIC,
#     machine 3 with one whose menu picture is a pixel off, so that its
#     screen differs once the menu is drawn. All three end with exit code 3
#     and a line naming their recording: the host's and machine 3's kept
#     under a new name in their own data folder (without --record), machine
#     2's its --record file. Each verifies; zelko-replay --compare, run
#     where machine 3's artwork lies, names frame 1 and the pixel, and the
#     two ZELKO.PIC files; the host's and machine 2's games agree;
#  2. the host closes its window: both machines end with exit code 0 and
#     keep nothing;
#  3. the host dies: the joining machine loses its link after 10 s (exit
#     code 3) and keeps nothing.
# Usage: desync_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

[ -x "$build/zelko-replay" ] || fail "$build/zelko-replay is missing"

# start NAME FOLDER ARGS...: a machine, started from FOLDER (where a ZELKO.PIC
# of its own may lie) with HOME=$work/NAME-home and no XDG_DATA_HOME;
# NAME_pid is its process, $work/NAME.out and .err its output.
start() {
    local name=$1 folder=$2
    shift 2
    mkdir -p "$work/$name-home"
    (cd "$folder" && exec env -u XDG_DATA_HOME HOME="$work/$name-home" "$build/zelko" --window 640x480 "$@") \
        </dev/null >"$work/$name.out" 2>"$work/$name.err" &
    eval "${name}_pid=$!"
    other_pids="${other_pids:-} $!"
}

# host NAME: a host on a free port; $port and $code for the others.
host() {
    for _ in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 20000))
        start "$1" "$work/plain" --host "$port"
        wait_for 10 grep -q "join code" "$work/$1.out" && break
        eval "kill \$${1}_pid; wait \$${1}_pid"
    done
    code=$(grep -o '[0-9A-Z]\{4\}-[0-9A-Z]\{4\}' "$work/$1.out" | head -n1)
    [ -n "$code" ] || fail "$1 did not open a session: $(cat "$work/$1.err")"
}

# window_of NAME: the window of that machine's game, as $win.
window_of() {
    win=$(eval "xdotool search --all --pid \$${1}_pid --name '^ZELKO'" 2>/dev/null | head -n1)
    [ -n "$win" ]
}

# shows_menu NAME: the machine's window comes up and shows the menu.
shows_menu() {
    wait_for 20 window_of "$1" || fail "no window of $1: $(cat "$work/$1.err")"
    game_pid=$(eval "echo \$${1}_pid")
    wait_for 40 menu_shown || fail "$1 does not show the menu"
    game_pid=""
}

# session HOST JOINING: a host and a machine that joins it, both in the menu.
session() {
    host "$1"
    start "$2" "$work/plain" --join "127.0.0.1:$port" "$code"
    shows_menu "$2"
}

# ends NAME SECONDS CODE: the machine ends within SECONDS with exit code CODE.
ends() {
    local pid
    pid=$(eval "echo \$${1}_pid")
    wait_for "$2" eval "! kill -0 $pid 2>/dev/null" || fail "$1 did not end within $2 s"
    wait "$pid"
    local got=$?
    [ "$got" -eq "$3" ] || fail "$1 exited with $got, want $3: $(cat "$work/$1.err")"
}

# The file a machine's out-of-step line names.
kept_by() { sed -n "s/^zelko: the games went out of step; this machine's recording of the session is in //p" "$work/$1.err"; }
files_under() { find "$@" -type f | sort; }

# The artwork of machine 3: the menu picture's pixel at x 2, y 2 (the first
# bytes of ZELKO.PIC are that picture, a row of 320 after another) one colour
# number off.
mkdir -p "$work/plain" "$work/odd"
cp "$pic" "$work/odd/ZELKO.PIC"
offset=$((2 * 320 + 2))
old=$(od -An -tu1 -j"$offset" -N1 "$pic" | tr -d ' ')
printf "\\$(printf %03o $((old ^ 1)))" | dd of="$work/odd/ZELKO.PIC" bs=1 seek="$offset" conv=notrunc status=none
[ "$(cmp -l "$pic" "$work/odd/ZELKO.PIC" | wc -l)" -eq 1 ] || fail "the odd artwork is not one byte off"

# --- 1. out of step ------------------------------------------------------------
host host
shows_menu host
start agreeing "$work/plain" --join "127.0.0.1:$port" "$code" --record "$work/agreeing.zrec"
wait_for 20 grep -qx "Joined the network game at 127.0.0.1:$port as machine 2." "$work/agreeing.out" ||
    fail "machine 2 did not join: $(cat "$work/agreeing.err")"
# The odd machine joins once the host knows machine 2: it is machine 3.
wait_for 10 grep -q "in the session: host (you), machine 2" "$work/host.err" ||
    fail "the host does not name machine 2: $(cat "$work/host.err")"
start odd "$work/odd" --join "127.0.0.1:$port" "$code"
for m in host agreeing odd; do ends "$m" 30 3; done
# The host finds it, or another machine finds it first and leaves saying so
# (machine 2 compares its game with machine 3's too).
grep -qx "zelko: the network game is over: \(out of step with machine 3 at tick [0-9]*\|machine [23] left: the games went out of step\)" \
    "$work/host.err" || fail "the host was not told the games went out of step: $(cat "$work/host.err")"
for m in agreeing odd; do
    grep -q "^zelko: the network game is over: .*out of step" "$work/$m.err" ||
        fail "$m was not told the games went out of step: $(cat "$work/$m.err")"
done
pass "out of step: every machine ended with exit code 3; $(grep -h "is over" "$work/host.err")"

host_rec=$(kept_by host) odd_rec=$(kept_by odd)
stamp='[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]-[0-9]\{6\}'
echo "$host_rec" | grep -qx "$work/host-home/.local/share/zelko/recordings/out-of-step-$stamp-host\.zrec" ||
    fail "the host's line names '$host_rec': $(cat "$work/host.err")"
echo "$odd_rec" | grep -qx "$work/odd-home/.local/share/zelko/recordings/out-of-step-$stamp-machine-3\.zrec" ||
    fail "machine 3's line names '$odd_rec': $(cat "$work/odd.err")"
[ "$(kept_by agreeing)" = "$work/agreeing.zrec" ] || fail "machine 2's line: $(cat "$work/agreeing.err")"
# Nothing else was written: not beside the games, not in machine 2's home.
[ "$(files_under "$work"/*-home)" = "$(printf '%s\n' "$host_rec" "$odd_rec" | sort)" ] ||
    fail "files in the homes: $(files_under "$work"/*-home)"
[ "$(files_under "$work/plain" "$work/odd")" = "$work/odd/ZELKO.PIC" ] ||
    fail "files beside the games: $(files_under "$work/plain" "$work/odd")"
pass "kept: $host_rec, $odd_rec and $work/agreeing.zrec"

# Each replays with the artwork it names: the host's and machine 2's with the
# build's (beside the tool), machine 3's with the odd one in the current folder.
cd "$work/odd" || fail "no $work/odd"
for f in "$host_rec" "$odd_rec" "$work/agreeing.zrec"; do
    "$build/zelko-replay" --verify "$f" >"$work/check" 2>&1 || fail "$f does not verify: $(cat "$work/check")"
done
"$build/zelko-replay" --compare "$host_rec" "$odd_rec" >"$work/compare" 2>&1
got=$?
[ "$got" -eq 3 ] || fail "--compare host odd: exit code $got: $(cat "$work/compare")"
grep -q "^note: recorded with different ZELKO.PIC files: A .* ($build/ZELKO.PIC), B .* (ZELKO.PIC)$" \
    "$work/compare" || fail "--compare does not name the two artworks: $(cat "$work/compare")"
grep -q "^first difference: frame 1 " "$work/compare" || fail "--compare: $(cat "$work/compare")"
grep -q "^  video memory: 1 byte differs, the first at offset $offset (x 2, y 2: A $old, B $((old ^ 1)))" \
    "$work/compare" || fail "--compare does not name the pixel: $(cat "$work/compare")"
pass "--compare: $(grep -h "first difference\|video memory" "$work/compare" | tr -s ' \n' ' ')"
"$build/zelko-replay" --compare "$host_rec" "$work/agreeing.zrec" >"$work/compare" 2>&1 ||
    fail "--compare host machine-2: $(cat "$work/compare")"
grep -q "^no difference" "$work/compare" || fail "--compare host machine-2: $(cat "$work/compare")"
pass "the host's and machine 2's games agree: $(grep "^no difference" "$work/compare")"
cd "$work" || fail "no $work"

# --- 2. the host closes its window ------------------------------------------------
session host2 join2
window_of host2
game_pid=$host2_pid
close_window
game_pid=""
ends host2 15 0
ends join2 15 0
grep -qx "zelko: the network game is over: the host ended the session" "$work/join2.err" ||
    fail "the joining machine: $(cat "$work/join2.err")"
[ -z "$(files_under "$work"/host2-home "$work"/join2-home)" ] ||
    fail "kept: $(files_under "$work"/host2-home "$work"/join2-home)"
pass "the host closed its window: both ended with exit code 0 and kept nothing"

# --- 3. the host dies ----------------------------------------------------------------
session host3 join3
kill -KILL "$host3_pid"
wait "$host3_pid" 2>/dev/null
ends join3 20 3
grep -q "^zelko: the network game is over: lost the link to the host" "$work/join3.err" ||
    fail "the joining machine: $(cat "$work/join3.err")"
[ -z "$(files_under "$work"/join3-home)" ] || fail "kept: $(files_under "$work"/join3-home)"
pass "the host died: the joining machine lost its link (exit code 3) and kept nothing"
