#!/usr/bin/env bash
# ZELKO.PIC that is not a regular file: a FIFO at the start, and a FIFO or
# a link to an endless device swapped in while the game runs (read when the
# credits open). Nothing waits for a writer or reads for ever: each ends the
# game with run-time error 5 and a reason line that names what the file is.
# Usage: artwork_kind_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

play="$work/play"
mkdir "$play"
start_game() {
    (cd "$play" && exec "$build/zelko") </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}

# Waits for the run-time error: exit code 5, the report, the reason line.
check_error() {
    local name=$1 reason=$2
    wait_for 30 game_ended || fail "the game did not end ($name)"
    wait "$game_pid"
    local code=$?
    game_pid=""
    [ "$code" -eq 5 ] || fail "exit code $code, want 5 ($name)"
    grep -qE '^Runtime error 5 at [0-9A-F]{4}:[0-9A-F]{4}\.$' "$work/out" || fail "no run-time error report ($name)"
    [ "$(cat "$work/err")" = "zelko: ZELKO.PIC: $reason" ] || fail "reason line, want \"$reason\" ($name)"
    pass "$name: exit code 5, \"$(cat "$work/err")\""
}

# --- a FIFO from the start ---------------------------------------------------
mkfifo "$play/ZELKO.PIC"
start_game
check_error "FIFO at the start" "is a FIFO (named pipe), not a regular file"

# --- swapped in before the credits -------------------------------------------
credits_cases=(
    "fifo|is a FIFO (named pipe), not a regular file"
    "/dev/zero|is a character device, not a regular file"
)
for c in "${credits_cases[@]}"; do
    kind=${c%%|*}
    reason=${c#*|}
    rm -f "$play/ZELKO.PIC"
    cp "$pic" "$play/ZELKO.PIC"
    open_game
    wait_for 40 menu_shown || fail "the menu did not show ($kind)"
    rm "$play/ZELKO.PIC"
    if [ "$kind" = fifo ]; then mkfifo "$play/ZELKO.PIC"; else ln -s "$kind" "$play/ZELKO.PIC"; fi
    xdotool key c
    check_error "$kind swapped in before the credits" "$reason"
done
