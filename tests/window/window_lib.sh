# Shared by the window tests (sourced, not run on its own): our own Xvfb on a
# free display, the game started from the build folder, screenshots of its
# window, and the checks of its way out. Everything started here is stopped
# on every way out of the test.
#   source window_lib.sh BUILD-DIR
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: $0 BUILD-DIR}" && pwd) || exit 2
work=$(mktemp -d)
helper="$build/tests/zelko-window-tool"
pic="$build/ZELKO.PIC"
xvfb_pid=""
game_pid=""
win=""

cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    # A test that runs more than one game names the others here.
    for pid in ${other_pids:-}; do kill "$pid" 2>/dev/null; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    # KEEP_WORK=DIR keeps the recordings, pictures and logs for a look later.
    [ -n "${KEEP_WORK:-}" ] && cp -r "$work" "$KEEP_WORK"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "FAIL: $*"
    for f in out err check; do
        [ -s "$work/$f" ] && { echo "--- $f:"; cat "$work/$f"; }
    done
    exit 1
}
pass() { echo "ok: $*"; }

# Runs a command every tenth of a second until it succeeds; gives up after
# the given number of seconds.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.1
    done
}

for tool in Xvfb xdotool xwininfo import; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -x "$build/zelko" ] || fail "$build/zelko is missing"
[ -f "$pic" ] || fail "$pic is missing"
[ -x "$helper" ] || fail "$helper is missing"

# In a sanitizer build: what the system's libraries keep to the end is not
# the game's leak and must not change its exit code (lsan.supp says which).
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Our own X server on a free display; a test that ends it starts another.
start_xvfb() {
    rm -f "$work/display"
    # -noreset: the server must not restart between two games of one test,
    # when its last client goes (a game starting then finds no display).
    # shellcheck disable=SC2086 # XVFB_EXTRA_ARGS: more options, word by word
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset ${XVFB_EXTRA_ARGS:-} 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 15 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
    pass "Xvfb on $DISPLAY"
}
start_xvfb

start_game() {
    (cd "$build" && exec ./zelko) </dev/null >"$work/out" 2>"$work/err" &
    game_pid=$!
}

game_running() { kill -0 "$game_pid" 2>/dev/null; }
game_ended() { ! game_running; }

window_up() {
    game_running || fail "the game ended before its window opened"
    win=$(xdotool search --name '^ZELKO$' 2>/dev/null | head -n1)
    [ -n "$win" ] && xwininfo -id "$win" 2>/dev/null | grep -q IsViewable
}

# Starts the game and waits for its window; keys go to it from then on.
open_game() {
    start_game
    wait_for 20 window_up || fail "no window named ZELKO"
    xdotool mousemove --window "$win" 20 20
}

# shot NAME: the window's picture, as $work/NAME.ppm.
shot() {
    game_running || fail "the game ended unexpectedly"
    import -window "$win" -depth 8 "ppm:$work/$1.ppm" 2>/dev/null
}

# Asks the window to close the way a window manager does. Should the window
# id be stale by then, the window is looked up again and asked once more.
close_window() {
    local tries=0
    until "$helper" close "$win" >"$work/close.log" 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 5 ] || fail "cannot ask the window to close: $(cat "$work/close.log")"
        sleep 0.2
        window_up || true
    done
}

window_size() { xwininfo -id "$win" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }

menu_shown() { shot menu && "$helper" menu "$work/menu.ppm" "$pic" >"$work/check"; }

# A rally: the field at full brightness and the side walls shimmering. (The
# winner's pulse and the dimming before the scoreboard change the picture
# too; a key typed in the dimming would be the scoreboard's key at once.)
rally_running() {
    shot wall1 && sleep 0.05 && shot wall2 &&
        "$helper" differ "$work/wall1.ppm" "$work/wall2.ppm" 0 16 4 183 >/dev/null &&
        "$helper" field "$work/wall2.ppm" "$pic" >/dev/null
}

# A wait for a key: nothing on the picture changes.
picture_still() {
    shot still1 && sleep 0.3 && shot still2 &&
        ! "$helper" differ "$work/still1.ppm" "$work/still2.ppm" 0 0 319 199 >/dev/null
}

# Whether a game's output holds one of its farewells.
has_farewell() {
    grep -qxF -e "May the Zelk be with you." \
        -e "Thank you for playing this game." \
        -e "Only losers quit in the middle of the action." \
        -e "You will be back!" \
        -e "You just played ZELKO." \
        -e "We hope you had a lot of fun." \
        -e "If I was you I would not quit.. but I am not." "$1"
}

# Waits for the game to end; checks exit code 0, the banner and a farewell.
check_farewell() {
    wait_for "${2:-30}" game_ended || fail "the game did not end ($1)"
    wait "$game_pid"
    local code=$?
    game_pid=""
    [ "$code" -eq 0 ] || fail "exit code $code, want 0 ($1)"
    [ "$(head -n1 "$work/out")" = "ZELKO 1.00" ] || fail "no banner ($1)"
    has_farewell "$work/out" || fail "no farewell line ($1)"
    pass "$1: exit code 0, banner and farewell \"$(tail -n1 "$work/out")\""
}
