#!/usr/bin/env bash
# The Debian package, round trip, as CI does it (root on a Debian machine):
# built by CPack from this build, no lintian error, installed with apt-get,
# the game started by the installed menu entry's command from a folder
# without ZELKO.PIC shows its menu and quits, and `dpkg -r` leaves none of
# the package's files behind. Skipped (exit 77) when not root, or when a
# zelko package is already installed here (it is not this test's to replace).
# Usage: package_window_test.sh BUILD-DIR
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing a package needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' zelko 2>/dev/null | grep -q installed; then
    echo "skipped: a zelko package is already installed on this machine"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "${1:-}"
for tool in cpack lintian apt-get dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

installed_here=""
remove_package() {
    [ -n "$installed_here" ] && dpkg -r zelko >/dev/null 2>&1
    installed_here=""
}
trap 'remove_package; cleanup' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || fail "cpack: $(tail -n 5 "$work/cpack.log")"
deb=$(ls "$work"/pkg/zelko_*.deb 2>/dev/null)
[ -f "$deb" ] || fail "no package: $(tail -n 5 "$work/cpack.log")"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libsdl2* && "$depends" == *libpng* ]] || fail "dependencies not from the program's libraries: $depends"
pass "$(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $depends"

lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
grep '^E:' "$work/lintian" && fail "lintian errors"
pass "lintian: no error$(grep -c '^W:' "$work/lintian" | sed 's/^0$//; s/^\(.\+\)$/, \1 warnings/')"
grep '^W:' "$work/lintian"

installed_here=1
apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || fail "apt-get install: $(tail -n 5 "$work/apt.log")"
files=$(dpkg -L zelko | while read -r f; do [ -f "$f" ] && echo "$f"; done)
command=$(sed -n 's/^Exec=//p' /usr/share/applications/zelko.desktop)
[ "$command" = /usr/games/zelko ] || fail "the menu entry runs '$command'"
pass "installed: $(echo "$files" | wc -l) files; the menu entry runs $command"

mkdir "$work/home"
start_game() {
    (cd "$work/home" && exec $command) </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}
open_game
wait_for 40 menu_shown || fail "the installed game did not show its menu"
xdotool key q
check_farewell "installed package, from the menu entry's command in another folder"

dpkg -r zelko >"$work/remove.log" 2>&1 || fail "dpkg -r: $(cat "$work/remove.log")"
installed_here=""
left=$(for f in $files /usr/share/games/zelko /usr/share/doc/zelko; do [ -e "$f" ] && echo "$f"; done)
[ -z "$left" ] || fail "left behind after dpkg -r: $left"
pass "dpkg -r zelko: no file left behind"
