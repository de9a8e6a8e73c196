#!/usr/bin/env bash
# F12 in the real window: two PNGs named by date and time in the pictures
# folder that user-dirs.dirs names, the 320 x 200 one holding exactly the
# menu picture through the menu palette, the other the picture at the size
# the window shows it; the terminal says where they went and the game goes
# on. Then the pictures folder cannot be written: one line on the error
# stream, and the game still runs and quits as usual.
# Usage: screenshot_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "${1:-}"

mkdir -p "$work/home/.config" "$work/home/Shots" "$work/play"
cp "$pic" "$work/play/"
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_PICTURES_DIR
echo 'XDG_PICTURES_DIR="$HOME/Shots"' >"$HOME/.config/user-dirs.dirs"

# From a folder of its own, so that nothing lands beside the program.
start_game() {
    (cd "$work/play" && exec "$build/zelko") </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}
shots() { find "$HOME/Shots" -maxdepth 1 -type f | sort; }
two_shots() { [ "$(shots | grep -c '\.png$')" -eq 2 ]; }

open_game
wait_for 40 menu_shown || fail "the menu did not show"
pass "menu shown in a $(window_size) window"

xdotool key F12
wait_for 10 two_shots || fail "no two PNGs in the pictures folder: $(shots)"
exact=$(shots | grep -E '/zelko-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\.png$')
scaled=$(shots | grep -E '/zelko-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}-[0-9]+x[0-9]+\.png$')
[ -n "$exact" ] && [ -n "$scaled" ] || fail "screenshots not named by date and time: $(shots)"
[ -z "$(find "$HOME/Shots" "$work/play" -name '.zelko-shot-*')" ] || fail "a temporary file was left behind"
grep -qF "$exact" "$work/err" || fail "the terminal does not say where the screenshot went"
pass "F12: $(basename "$exact") and $(basename "$scaled"); stderr: $(cat "$work/err")"

convert "$exact" "ppm:$work/exact.ppm" || fail "cannot read $exact"
"$helper" exact-menu "$work/exact.ppm" "$pic" >"$work/check" || fail "the 320x200 screenshot is not video memory through the colour table"
cat "$work/check"
convert "$scaled" "ppm:$work/scaled.ppm" || fail "cannot read $scaled"
size=$(identify -format '%wx%h' "$scaled")
[ "$size" = "$(window_size)" ] || fail "scaled screenshot is $size, the window shows $(window_size)"
"$helper" menu "$work/scaled.ppm" "$pic" >"$work/check" || fail "the scaled screenshot does not show the menu"
cat "$work/check"
pass "the scaled screenshot is $size and shows the menu as the window does"

# F12 did not reach the game: the menu is still there, and Q still quits it.
menu_shown || fail "the menu changed after F12"

# A folder nobody may write in (root writes anywhere, but not into /proc).
if [ "$(id -u)" -eq 0 ]; then locked=/proc; else locked="$work/locked" && mkdir "$locked" && chmod 555 "$locked"; fi
echo "XDG_PICTURES_DIR=\"$locked\"" >"$HOME/.config/user-dirs.dirs"
# Only what the game writes from now on (it keeps writing at its own offset).
seen=$(stat -c %s "$work/err")
since() { tail -c +$((seen + 1)) "$work/err"; }
xdotool key F12
failed() { since | grep -q "cannot save the screenshot in $locked"; }
wait_for 10 failed || fail "no error line for a pictures folder that cannot be written"
[ "$(since | wc -l)" -eq 1 ] || fail "more than one line for the failed screenshot: $(since)"
pass "read-only folder: $(since)"
game_running || fail "the game ended after a failed screenshot"
menu_shown || fail "the menu is gone after a failed screenshot"
two_shots || fail "the failed screenshot changed the pictures folder"

xdotool key q
check_farewell "two F12 presses, then Q"
