#!/usr/bin/env bash
# `cmake --install` into a temporary prefix (and once more under DESTDIR):
# every file in its place, the menu entry, the metadata and the manual page
# pass their validators, the icons have their sizes. Then the installed
# program, started by the menu entry's command from a folder without
# ZELKO.PIC, shows the menu with the game's icon on its window; a ZELKO.PIC
# in the current folder still wins; with none, run-time error 2 names the
# places looked in.
# Usage: install_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "${1:-}"
for tool in desktop-file-validate appstreamcli man identify; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"

expected="games/zelko
share/applications/zelko.desktop
share/doc/zelko/README.md
share/doc/zelko/changelog.gz
share/doc/zelko/copyright
share/games/zelko/ZELKO.PIC
share/icons/hicolor/128x128/apps/zelko.png
share/icons/hicolor/16x16/apps/zelko.png
share/icons/hicolor/256x256/apps/zelko.png
share/icons/hicolor/32x32/apps/zelko.png
share/icons/hicolor/48x48/apps/zelko.png
share/icons/hicolor/64x64/apps/zelko.png
share/man/man6/zelko.6.gz
share/metainfo/org.zelko.zelko.metainfo.xml"
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
    fail "installed files differ: $(diff <(echo "$expected" | LC_ALL=C sort) <(echo "$installed"))"
[ -x "$prefix/games/zelko" ] || fail "the program is not executable"
cmp -s "$pic" "$prefix/share/games/zelko/ZELKO.PIC" || fail "the installed ZELKO.PIC is not the built one"
pass "$(echo "$installed" | wc -l) files in place under the prefix"

for size in 16 32 48 64 128 256; do
    got=$(identify -format '%m %wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/zelko.png")
    [ "$got" = "PNG ${size}x${size}" ] || fail "icon ${size}x${size} is $got"
done
pass "icons: PNG at 16, 32, 48, 64, 128 and 256 pixels"

desktop="$prefix/share/applications/zelko.desktop"
desktop-file-validate "$desktop" >"$work/check" 2>&1 && [ ! -s "$work/check" ] || fail "desktop-file-validate: $(cat "$work/check")"
appstreamcli validate --no-net "$prefix/share/metainfo/org.zelko.zelko.metainfo.xml" >"$work/check" 2>&1 ||
    fail "appstreamcli: $(cat "$work/check")"
man --warnings -l "$prefix/share/man/man6/zelko.6.gz" 2>"$work/check" >/dev/null && [ ! -s "$work/check" ] ||
    fail "man --warnings: $(cat "$work/check")"
zcat "$prefix/share/man/man6/zelko.6.gz" | grep -q '^\.TH ZELKO 6' || fail "zelko.6.gz is not the manual page"
pass "desktop-file-validate, appstreamcli validate --no-net and man --warnings: no complaint"

command=$(sed -n 's/^Exec=//p' "$desktop")
[ "$command" = "$prefix/games/zelko" ] || fail "the menu entry runs '$command'"

# DESTDIR stages the files, but the menu entry names where they will be.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/zelko >"$work/install.log" 2>&1 || fail "DESTDIR install"
[ -x "$work/stage/opt/zelko/games/zelko" ] && [ -f "$work/stage/opt/zelko/share/games/zelko/ZELKO.PIC" ] ||
    fail "DESTDIR install misplaced: $(cd "$work/stage" && find . -type f | head -n 3)"
grep -qx 'Exec=/opt/zelko/games/zelko' "$work/stage/opt/zelko/share/applications/zelko.desktop" ||
    fail "the staged menu entry names $(grep Exec= "$work/stage/opt/zelko/share/applications/zelko.desktop")"
pass "DESTDIR=... --prefix /opt/zelko: staged, the menu entry runs /opt/zelko/games/zelko"

# --- the installed program, from the menu entry's command, elsewhere ---------------
mkdir "$work/home"
start_game() {
    (cd "$work/home" && exec $command) </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}
open_game
wait_for 40 menu_shown || fail "the installed program did not show the menu from $work/home"
pass "menu entry's command from a folder without ZELKO.PIC: the menu shows"

# The window's icon (_NET_WM_ICON, ARGB) is the installed 64 x 64 icon.
xprop -id "$win" -notype 32c _NET_WM_ICON | tr -d ' ' | cut -d= -f2 | tr ',' '\n' >"$work/icon.prop"
[ "$(head -n2 "$work/icon.prop" | tr '\n' ' ')" = "64 64 " ] || fail "no 64x64 window icon: $(head -c 80 "$work/icon.prop")"
convert "$prefix/share/icons/hicolor/64x64/apps/zelko.png" -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk '{ printf "%.0f\n", 4278190080 + $1 * 65536 + $2 * 256 + $3 }' >"$work/icon.want"
tail -n +3 "$work/icon.prop" | cmp -s - "$work/icon.want" || fail "the window's icon is not the installed 64x64 icon"
pass "the window's icon is the installed 64x64 icon"
xdotool key q
check_farewell "installed program, Q from the menu"
[ -z "$(ls -A "$work/home")" ] || fail "the game left files in the folder it ran in: $(ls -A "$work/home")"

# --- where ZELKO.PIC is read from ---------------------------------------------------
# A short copy in the current folder is read (run-time error 100), not the installed one.
head -c 1000 "$pic" >"$work/home/ZELKO.PIC"
(cd "$work/home" && exec timeout 20 $command) </dev/null >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 100 ] || fail "with a short ZELKO.PIC in the current folder: exit code $code, want 100"
pass "ZELKO.PIC in the current folder wins: run-time error 100 for a short copy"
rm "$work/home/ZELKO.PIC" "$prefix/share/games/zelko/ZELKO.PIC"
(cd "$work/home" && exec timeout 20 $command) </dev/null >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 2 ] || fail "with no ZELKO.PIC anywhere: exit code $code, want 2"
grep -q '^Runtime error 2 at ' "$work/out" || fail "no run-time error report"
reason=$(cat "$work/err")
[[ "$reason" == *"$work/home (the current folder)"* && "$reason" == *"$prefix/games (the program's folder)"* &&
    "$reason" == *"$prefix/share/games/zelko (the installed data folder)"* ]] ||
    fail "the reason line does not name the three places: $reason"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "more than one reason line"
pass "neither: $(grep "^Runtime" "$work/out") $reason"
