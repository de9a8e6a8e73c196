#!/usr/bin/env bash
# Recordings are never lost and never destroy anything, and a recording
# cannot make the window wait for ever; the real program in Xvfb:
#  1. a recorded game ended by SIGINT, SIGTERM and SIGHUP: the signal ends
#     it as before (killed by it, no farewell), and the recording verifies;
#  2. --record onto what is there, a table: an existing file (refused,
#     unchanged; replaced with --record-overwrite), ZELKO.PIC and a hard link
#     to it, a symbolic link, a FIFO (no hang), a device, a folder: each
#     refused with one line and exit code 2, no window, nothing changed, the
#     neighbour X.probe untouched;
#  3. a full file system (a small tmpfs, as root): refused at the start;
#     filled up while the game runs: the recording is kept in the data
#     folder, one line says where, and it verifies;
#  4. two games recording to one file: the second refuses;
#  5. crafted recordings: a key wait of 2^32 retraces is refused with one
#     line; one of a day (the most a recording may hold) shows its window
#     at once, and Esc or closing the window stops it within seconds.
# Usage: recording_safety_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

[ -x "$build/zelko-replay" ] || fail "$build/zelko-replay is missing"
mounts=()
cleanup_mounts() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
    cleanup
}
trap cleanup_mounts EXIT

# The game from $work/play (ZELKO.PIC beside it is the build's), with the
# given options; SIGINT at its default even though this shell runs it in
# the background.
mkdir -p "$work/play" "$work/home"
cp "$pic" "$work/play/ZELKO.PIC"
export HOME="$work/home"
unset XDG_DATA_HOME
start_with() {
    (cd "$work/play" && exec env --default-signal=INT "$build/zelko" "$@") </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
    wait_for 20 window_up || fail "no window named ZELKO ($*)"
    xdotool mousemove --window "$win" 20 20
}

# verify FILE WHAT: the recording replays headless with every check agreeing.
verify() {
    (cd "$build" && ./zelko-replay --verify "$1") >"$work/check" 2>&1 || fail "$2: the recording does not verify"
}

# What a recording left in a folder: a lock or a temporary file (NAME.XXXXXX).
stray() { ls -A "$1" | grep -E '\.lock$|\.[A-Za-z0-9]{6}$'; }

# --- 1. signals ----------------------------------------------------------------
for sig in INT TERM HUP; do
    start_with --record "$work/sig-$sig.zrec"
    wait_for 40 menu_shown || fail "SIG$sig: the window does not show the menu"
    kill -"$sig" "$game_pid"
    wait_for 5 game_ended || fail "SIG$sig did not end the game within 5 s"
    wait "$game_pid"
    code=$?
    game_pid=""
    want=$((128 + $(kill -l "$sig")))
    [ "$code" -eq "$want" ] || fail "SIG$sig: exit status $code, want $want (ended by the signal)"
    [ "$(cat "$work/out")" = "ZELKO 1.00" ] || fail "SIG$sig: the output is not the banner alone: $(cat "$work/out")"
    [ -s "$work/err" ] && fail "SIG$sig: $(cat "$work/err")"
    [ -s "$work/sig-$sig.zrec" ] || fail "SIG$sig: no recording"
    verify "$work/sig-$sig.zrec" "SIG$sig"
    pass "SIG$sig: killed by it, recording verified: $(tail -n1 "$work/check")"
done
stray "$work" && fail "files left beside the recordings: $(stray "$work" | tr '\n' ' ')"

# --- 2. what is there already --------------------------------------------------
t="$work/targets"
mkdir -p "$t"
printf 'my notes\n' >"$t/notes.txt"
ln "$work/play/ZELKO.PIC" "$t/artwork-link"
ln -s notes.txt "$t/link.zrec"
mkfifo "$t/fifo.zrec"
mknod "$t/null.zrec" c 1 3 2>/dev/null || true
mkdir "$t/folder.zrec"
for f in notes.txt ZELKO.PIC artwork-link link.zrec fifo.zrec null.zrec folder.zrec; do
    printf 'not yours\n' >"$t/$f.probe"
done
state() { (cd "$t" && ls -lA --time-style=+ && md5sum notes.txt ../play/ZELKO.PIC) 2>&1; }
state >"$work/before"
# what | --record FILE | more options | what the line says
cases=(
    "an existing file|$t/notes.txt||already exists; --record-overwrite replaces it"
    "ZELKO.PIC|ZELKO.PIC|--record-overwrite|is the game's artwork ZELKO.PIC"
    "a hard link to ZELKO.PIC|$t/artwork-link|--record-overwrite|is the game's artwork ZELKO.PIC"
    "a symbolic link|$t/link.zrec|--record-overwrite|is a symbolic link"
    "a FIFO|$t/fifo.zrec|--record-overwrite|is a FIFO"
    "a device|$t/null.zrec|--record-overwrite|is a device"
    "a folder|$t/folder.zrec|--record-overwrite|is a folder"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what file more line <<<"$row"
    [ "$what" = "a device" ] && [ ! -c "$t/null.zrec" ] && {
        echo "skip: a device (mknod refused)"
        continue
    }
    # shellcheck disable=SC2086 # $more: no option or one
    (cd "$work/play" && timeout 10 "$build/zelko" --record "$file" $more) </dev/null >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq 2 ] || fail "$what: exit code $code, want 2"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF "zelko: $file: $line" "$work/err" ||
        fail "$what: not one line naming the file: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "$what: the game started: $(cat "$work/out")"
    state | cmp -s - "$work/before" || fail "$what: something changed: $(state | diff "$work/before" -)"
    pass "$what: $(cat "$work/err")"
done
xdotool search --name '^ZELKO$' >/dev/null 2>&1 && fail "a window opened for a refused recording"

# Asked to replace it, an existing file is replaced, and the neighbour stays.
start_with --record "$t/notes.txt" --record-overwrite
wait_for 40 menu_shown || fail "--record-overwrite: the window does not show the menu"
close_window
check_farewell "--record-overwrite"
verify "$t/notes.txt" "--record-overwrite"
[ "$(cat "$t/notes.txt.probe")" = "not yours" ] || fail "the neighbour notes.txt.probe changed"
stray "$t" && fail "files left beside the recording: $(stray "$t" | tr '\n' ' ')"
pass "--record-overwrite replaced notes.txt with a recording that verifies; notes.txt.probe untouched"

# --- 3. a full file system -------------------------------------------------------
mkdir -p "$work/full" "$work/late"
if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null && mount -t tmpfs -o size=64k tmpfs "$work/late"; then
    mounts=("$work/full" "$work/late")
    for m in full late; do printf 'not yours\n' >"$work/$m/X.probe"; done
    dd if=/dev/zero of="$work/full/fill" bs=4k 2>/dev/null
    (cd "$work/play" && timeout 10 "$build/zelko" --record "$work/full/X") </dev/null >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq 2 ] || fail "full disk: exit code $code, want 2"
    grep -qxF "zelko: $work/full/X: cannot write there: No space left on device" "$work/err" ||
        fail "full disk: $(cat "$work/err")"
    [ "$(ls -A "$work/full" | tr '\n' ' ')" = "X.probe fill " ] || fail "full disk: left $(ls -A "$work/full")"
    [ "$(cat "$work/full/X.probe")" = "not yours" ] || fail "full disk: X.probe changed"
    pass "full disk refused at the start: $(cat "$work/err")"

    # Full while the game runs: more than the 4 KB held at the start to
    # write (a key typed in the menu takes 3 bytes; the menu takes in about
    # 45 a second, and drops more).
    start_with --record "$work/late/X"
    dd if=/dev/zero of="$work/late/fill" bs=4k 2>/dev/null
    wait_for 40 menu_shown || fail "late full disk: the window does not show the menu"
    xdotool type --delay 25 "$(printf 'x%.0s' $(seq 1 1700))"
    close_window
    check_farewell "late full disk"
    kept="$HOME/.local/share/zelko/recordings/X"
    grep -qxF "zelko: cannot write the recording $work/late/X (No space left on device); it is kept as $kept" \
        "$work/err" || fail "late full disk: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "late full disk: more than one line: $(cat "$work/err")"
    [ "$(stat -c %s "$kept")" -gt 4096 ] || fail "late full disk: the recording is only $(stat -c %s "$kept") bytes"
    verify "$kept" "late full disk"
    [ "$(ls -A "$work/late" | tr '\n' ' ')" = "X.probe fill " ] || fail "late full disk: left $(ls -A "$work/late")"
    [ "$(cat "$work/late/X.probe")" = "not yours" ] || fail "late full disk: X.probe changed"
    pass "late full disk: $(stat -c %s "$kept") bytes kept in the data folder and verified"
else
    echo "skip: cannot mount a tmpfs (not root?): the full disk is not tried"
fi

# --- 4. two games, one file ------------------------------------------------------
start_with --record "$work/two.zrec"
first=$game_pid
other_pids=$first
(cd "$work/play" && timeout 10 "$build/zelko" --record "$work/two.zrec" --record-overwrite) </dev/null \
    >"$work/out2" 2>"$work/err2"
code=$?
[ "$code" -eq 2 ] || fail "the second game: exit code $code, want 2"
grep -qxF "zelko: $work/two.zrec: another game is recording to it" "$work/err2" ||
    fail "the second game: $(cat "$work/err2")"
[ "$(xdotool search --name '^ZELKO$' | wc -l)" -eq 1 ] || fail "the second game opened a window"
wait_for 40 menu_shown || fail "the first game does not show the menu"
close_window
check_farewell "the first of two games"
verify "$work/two.zrec" "the first of two games"
[ -e "$work/two.zrec.lock" ] && fail "the lock was left behind"
other_pids=""
pass "two games, one file: the second refused: $(cat "$work/err2")"

# --- 5. crafted recordings ----------------------------------------------------------
# A number in LEB128 and a 32-bit value, as printf escapes; CRC-32 from gzip.
leb128() {
    local n=$1 out=""
    while [ "$n" -gt 127 ]; do
        out+=$(printf '\\x%02x' $(((n & 127) | 128)))
        n=$((n >> 7))
    done
    printf '%s\\x%02x' "$out" "$n"
}
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
crc32() { gzip -c | tail -c8 | head -c4; }
# craft RETRACES FILE: the start-up wait's first clock reading (call 0 of 2)
# comes after a key wait of RETRACES; the rest of the game is not there.
craft() {
    {
        printf 'ZREC\x01\x041.00'
        # shellcheck disable=SC2059 # the escapes are the format
        printf "$(le32 "$(stat -c %s "$pic")")"
        crc32 <"$pic"
        printf '\x46\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' # interval, calls, frames, exit, final check
        printf '\x01\x00\x00\x01\x01'                             # one clock reading; one event: a wait at call 0
        # shellcheck disable=SC2059
        printf "$(leb128 "$1")"
        printf '\x00' # no state checks
    } >"$2.body"
    { cat "$2.body" && crc32 <"$2.body"; } >"$2"
    rm -f "$2.body"
}
craft 4294967296 "$work/huge.zrec"
(cd "$build" && timeout 10 ./zelko --replay "$work/huge.zrec") </dev/null >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 2 ] || fail "a wait of 2^32 retraces: exit code $code, want 2"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF "zelko: $work/huge.zrec: the key wait 4294967296 is out of range" \
    "$work/err" || fail "a wait of 2^32 retraces: $(cat "$work/err")"
pass "a wait of 2^32 retraces refused: $(cat "$work/err")"

craft 6055430 "$work/day.zrec"
for stop in Esc close; do
    start_with --replay "$work/day.zrec"
    sleep 0.5
    if [ "$stop" = Esc ]; then xdotool key Escape; else close_window; fi
    wait_for 3 game_ended || fail "$stop did not stop a replay waiting a day within 3 s"
    wait "$game_pid"
    code=$?
    game_pid=""
    [ "$code" -eq 0 ] || fail "$stop in a replay waiting a day: exit code $code, want 0"
    pass "a replay waiting a day: its window was open, and $stop stopped it"
done
