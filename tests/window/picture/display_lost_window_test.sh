#!/usr/bin/env bash
# The X server ends while the game runs (killed, or the user logs
# closes): the game ends within 2 s with exit code 74 and one reason line,
# using no more than a moment of processor time. Ending it is racy, so each
# place is tried with both ways of ending the server, on a server of its own.
# Usage: display_lost_window_test.sh BUILD-DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window_lib.sh" "$@"

# Processor time the game has used, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat" 2>/dev/null; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
tick_ms=$((1000 / $(getconf CLK_TCK)))

field_full() { shot field && "$helper" field "$work/field.ppm" "$pic" >"$work/check"; }
credits_up() { shot credits && "$helper" differ "$work/menu.ppm" "$work/credits.ppm" 70 0 250 199 >/dev/null; }

# place: where the game is (menu: drawing every frame; credits: waiting for
# a key with nothing to draw; rally); signal: how the X server ends.
cases=("menu TERM" "menu KILL" "credits TERM" "credits KILL" "rally TERM" "rally KILL")
for c in "${cases[@]}"; do
    read -r place signal <<<"$c"
    [ -n "$xvfb_pid" ] || start_xvfb
    open_game
    wait_for 40 menu_shown || fail "the menu did not show ($c)"
    case $place in
        credits) xdotool key c && wait_for 20 credits_up || fail "C did not show the credits" ;;
        rally) xdotool key p && wait_for 30 field_full || fail "P did not start a match" ;;
    esac
    before=$(cpu_ticks)
    killed_at=$(now_ms)
    kill -"$signal" "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    last=$before
    while game_running && [ $(($(now_ms) - killed_at)) -lt 5000 ]; do
        t=$(cpu_ticks) && [ -n "$t" ] && last=$t
        sleep 0.02
    done
    took=$(($(now_ms) - killed_at))
    game_running && fail "$c: the game still runs $took ms after the X server ended (used $(((last - before) * tick_ms)) ms of CPU)"
    wait "$game_pid"
    code=$?
    game_pid=""
    [ "$took" -le 2000 ] || fail "$c: the game took $took ms to end"
    [ "$code" -eq 74 ] || fail "$c: exit code $code, want 74"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^zelko: lost the connection to the display' "$work/err" ||
        fail "$c: want one reason line on the error stream"
    cpu=$(((last - before) * tick_ms))
    [ "$cpu" -le 200 ] || fail "$c: the game used $cpu ms of CPU after the X server ended"
    pass "$c: ended after $took ms (CPU at most $cpu ms), exit 74: $(cat "$work/err")"
done
