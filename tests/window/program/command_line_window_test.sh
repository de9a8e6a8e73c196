#!/usr/bin/env bash
# The command line of the real program, with an X server up so that a window
# could open: a bad command line ends at once with exit code 2, one line
# naming what is wrong and the usage hint, before the game starts (no banner,
# no window); --help and --version print and end; --window and --fullscreen
# open the window as asked, and the game runs as usual in it.
# Usage: command_line_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "${1:-}"
command -v openbox >/dev/null || fail "openbox is not installed"

hint="Try 'zelko --help' for more information."
run() { (cd "$build" && exec timeout 10 ./zelko "$@") </dev/null >"$work/out" 2>"$work/err"; }

# --- 1. bad command lines ------------------------------------------------------
while IFS='|' read -r args named; do
    read -ra argv <<<"$args"
    run "${argv[@]}"
    code=$?
    [ "$code" -eq 2 ] || fail "zelko $args: exit code $code, want 2"
    [ ! -s "$work/out" ] || fail "zelko $args: the game started: $(cat "$work/out")"
    [ "$(wc -l <"$work/err")" -eq 2 ] || fail "zelko $args: want an error line and the hint"
    first=$(head -n1 "$work/err")
    [[ "$first" == "zelko: "*"$named"* ]] || fail "zelko $args: error line \"$first\" does not name $named"
    [ "$(tail -n1 "$work/err")" = "$hint" ] || fail "zelko $args: no usage hint"
    pass "zelko $args: exit 2, \"$first\""
done <<'CASES'
--bogus|'--bogus'
--fullscreen -q|'-q'
--window 1280|'1280'
--window 100x100|100x100
--window|'--window'
ZELKO.PIC|'ZELKO.PIC'
CASES
[ -z "$(xdotool search --name '^ZELKO$' 2>/dev/null)" ] || fail "a bad command line opened a window"
pass "no window opened"

run --help
[ $? -eq 0 ] && grep -q -- '--window WIDTHxHEIGHT' "$work/out" && [ ! -s "$work/err" ] || fail "--help"
pass "--help: exit 0, $(wc -l <"$work/out") lines"
run --version
[ $? -eq 0 ] && [ "$(head -n1 "$work/out")" = "ZELKO 1.00" ] && grep -q '^build ' "$work/out" || fail "--version"
pass "--version: $(tr '\n' ' ' <"$work/out")"

# --- 2. --window ---------------------------------------------------------------
start_game() {
    (cd "$build" && exec ./zelko "${game_args[@]}") </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}
game_args=(--window 800x600)
open_game
[ "$(window_size)" = "800x600" ] || fail "--window 800x600 opened $(window_size)"
wait_for 40 menu_shown || fail "no menu picture in the 800x600 window"
pass "--window 800x600: the window is $(window_size) and shows the menu"
xdotool key q
check_farewell "--window 800x600, then Q"

# --- 3. --fullscreen (full screen is the window manager's to grant) -------------
openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; }
wait_for 15 wm_ready || fail "the window manager did not start"
screen_filled() { [ "$(window_size)" = "1280x1024" ]; }
game_args=(--fullscreen)
open_game
wait_for 10 screen_filled || fail "--fullscreen opened $(window_size)"
wait_for 40 menu_shown || fail "no letterboxed menu picture in full screen"
pass "--fullscreen: $(window_size), the menu letterboxed"
xdotool key q
check_farewell "--fullscreen, then Q"
