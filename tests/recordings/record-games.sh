#!/usr/bin/env bash
# Records the kept games again, through the real window with real keys
# (our own Xvfb, xdotool), into this folder:
#   match-2p.zrec             a two-player match played to its end
#   options-hidden-key.zrec   the options screen: every setting changed, the
#                             hidden key pressed three times
#   rally-4p-bonus.zrec       four players, no score limit, all bats played
#                             by zelko-bat-bot until the bonus target has
#                             been hit and burst
# Usage: tests/recordings/record-games.sh BUILD-DIR [NAME]...
# (ZELKO_RECORDINGS_OUT=DIR writes them elsewhere, for example to compare
# builds.)
# Run it when the game's behaviour changes on purpose, then check the new
# files in with the change.
# (window_lib.sh sets `here` to its own folder.)
recordings=$(cd "$(dirname "$0")" && pwd)
build_arg=${1:?usage: $0 BUILD-DIR [NAME]...}
shift
source "$recordings/../window/window_lib.sh" "$build_arg"
out=${ZELKO_RECORDINGS_OUT:-$recordings}
wanted=("${@:-match-2p options-hidden-key rally-4p-bonus}")
wanted=(${wanted[@]})

start_with() {
    (cd "$build" && exec ./zelko "$@") </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
    wait_for 20 window_up || fail "no window named ZELKO"
    xdotool mousemove --window "$win" 20 20
    wait_for 40 menu_shown || fail "the window does not show the menu"
}

# Leaves the menu with Q and keeps the recording if it verifies (and
# passes the check given after its name, if any).
finish() {
    local name=$1
    shift
    wait_for 40 menu_shown || fail "$name: the menu did not come back"
    xdotool key q
    check_farewell "$name"
    (cd "$build" && ./zelko-replay --verify "$work/$name.zrec") >"$work/check" 2>&1 || fail "$name does not verify"
    if [ $# -gt 0 ]; then "$@" || return 1; fi
    cp "$work/$name.zrec" "$out/$name.zrec"
    pass "$name.zrec: $(stat -c %s "$out/$name.zrec") bytes; $(tr '\n' ' ' <"$work/check")"
}

match-2p() {
    start_with --record "$work/match-2p.zrec"
    xdotool key p
    wait_for 30 rally_running || fail "no rally after P"
    # 1 sends the top bat off, so the ball soon gets past it; each wait for
    # a key (round end, scoreboard) is held for a moment and left with X
    # (Space would choose Play in a menu that is fading in). Nothing is
    # typed while the winner pulses or the field dims: a key typed then is
    # the scoreboard's key at once.
    for step in $(seq 1 40); do
        sleep 3
        menu_shown && break
        if rally_running; then xdotool key 1; elif picture_still; then xdotool key x; fi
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

# burst_in FILE: the replay of FILE reaches the bonus target's burst.
burst_in() {
    (cd "$build" && ./zelko-shot --replay "$1" --shot "burst:$work/burst.png") >"$work/burst.log" 2>&1
}

# Four players and no limit on the options screen, then the bot plays
# rallies for a while; a game without a burst is played again.
rally-4p-bonus() {
    local attempt
    for attempt in 1 2 3; do
        start_with --record "$work/rally-4p-bonus.zrec"
        # The bot reads the window's picture: a small window reads quicker.
        xdotool windowsize "$win" 640 480
        xdotool key o
        sleep 3
        for key in space space Down space space space space space space space space space Escape; do
            xdotool key "$key"
            sleep 0.6
        done
        wait_for 40 menu_shown || fail "rally-4p-bonus: the menu did not come back"
        xdotool key p
        sleep 8
        "$build/tests/zelko-bat-bot" "$win" "${ZELKO_BOT_SECONDS:-150}" || fail "rally-4p-bonus: the bot could not finish"
        # At the round's end Esc goes back to the menu.
        xdotool key Escape
        finish rally-4p-bonus burst_in "$work/rally-4p-bonus.zrec" && return
        echo "rally-4p-bonus: no burst in attempt $attempt; playing again"
    done
    fail "rally-4p-bonus: the target never burst"
}

for name in "${wanted[@]}"; do "$name"; done
