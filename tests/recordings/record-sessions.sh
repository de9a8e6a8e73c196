#!/usr/bin/env bash
# Records the kept sessions again, through the real window with real keys
# (our own Xvfb, xdotool), into this folder:
#   match-2p.zrec             a two-player match played to its end
#   options-hidden-key.zrec   the options screen: every setting changed, the
#                             hidden key pressed three times
#   four-players-bonus.zrec   four players, no score limit, bat keys typed
#                             until the bonus target has been hit and burst
# Usage: tests/recordings/record-sessions.sh BUILD-DIR [NAME]...
# (ZELKO_RECORDINGS_OUT=DIR writes them elsewhere, for example to compare
# builds.)
# Run it when the game's behaviour changes on purpose, then check the new
# files in with the change.
here=$(cd "$(dirname "$0")" && pwd)
build_arg=${1:?usage: $0 BUILD-DIR [NAME]...}
shift
source "$here/../window/window_lib.sh" "$build_arg"
out=${ZELKO_RECORDINGS_OUT:-$here}
wanted=("${@:-match-2p options-hidden-key four-players-bonus}")
wanted=(${wanted[@]})

start_with() {
    (cd "$build" && exec ./zelko "$@") </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
    wait_for 20 window_up || fail "no window named ZELKO"
    xdotool mousemove --window "$win" 20 20
    wait_for 40 menu_shown || fail "the window does not show the menu"
}

rally_running() {
    shot wall1 && sleep 0.05 && shot wall2 &&
        "$helper" differ "$work/wall1.ppm" "$work/wall2.ppm" 0 16 4 183 >/dev/null
}

# Leaves the menu with Q and keeps the recording.
finish() {
    wait_for 40 menu_shown || fail "$1: the menu did not come back"
    xdotool key q
    check_farewell "$1"
    (cd "$build" && ./zelko-replay --verify "$work/$1.zrec") >"$work/check" 2>&1 || fail "$1 does not verify"
    cp "$work/$1.zrec" "$out/$1.zrec"
    pass "$1.zrec: $(stat -c %s "$out/$1.zrec") bytes; $(tr '\n' ' ' <"$work/check")"
}

match-2p() {
    start_with --record "$work/match-2p.zrec"
    xdotool key p
    wait_for 30 rally_running || fail "no rally after P"
    # Left sends the bottom bat off, so the ball soon gets past it; each
    # wait (round end, winner's pulse, scoreboard) is held for a moment.
    for step in $(seq 1 40); do
        sleep 3
        menu_shown && break
        if rally_running; then xdotool key Left; else xdotool key space; fi
    done
    finish match-2p
}

options-hidden-key() {
    start_with --record "$work/options-hidden-key.zrec"
    xdotool key o
    sleep 3
    for key in n space Down space space n Down space Down n Up Up Escape; do
        xdotool key "$key"
        sleep 0.6
    done
    finish options-hidden-key
}

four-players-bonus() {
    start_with --record "$work/four-players-bonus.zrec"
    xdotool key o
    sleep 3
    for key in space space Down space space space space space space space space space Escape; do
        xdotool key "$key"
        sleep 0.3
    done
    wait_for 40 menu_shown || fail "the menu did not come back from the options"
    xdotool key p
    wait_for 30 rally_running || fail "no rally after P"
    local bats=(1 2 Left Right 0 p g v)
    for step in $(seq 1 "${BONUS_STEPS:-400}"); do
        if rally_running; then xdotool key "${bats[RANDOM % 8]}"; else xdotool key space; fi
        sleep 0.4
    done
    # Esc in a rally ends the game; after a rally it returns to the menu.
    xdotool key Escape
    sleep 2
    if game_running; then finish four-players-bonus; return; fi
    check_farewell four-players-bonus
    (cd "$build" && ./zelko-replay --verify "$work/four-players-bonus.zrec") >"$work/check" 2>&1 ||
        fail "four-players-bonus does not verify"
    cp "$work/four-players-bonus.zrec" "$out/"
    pass "four-players-bonus.zrec: $(stat -c %s "$out/four-players-bonus.zrec") bytes; $(tr '\n' ' ' <"$work/check")"
}

for name in "${wanted[@]}"; do "$name"; done
