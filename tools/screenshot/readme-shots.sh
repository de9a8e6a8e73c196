#!/usr/bin/env bash
# Makes the README's screenshots with zelko-shot: the menu, the options
# screen, a four-player rally with the bonus target, the match end, the
# how-to-play card and the still field after a rally.
# Usage: tools/screenshot/readme-shots.sh [BUILD-DIR]   (default build)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=$top/docs/screenshots
mkdir -p "$out"
cd "$build"
./zelko-shot --time 10:03:00 --shot 8000:"$out/menu.png"
# Options: players up to 4, then play; the autopilot steers all four bats.
./zelko-shot --time 10:03:00 --key 8000:o --key 8300:enter --key 8600:enter \
    --shot 9000:"$out/options.png" --key 9200:esc --key 9600:p --autoplay f180 \
    --shot target:"$out/rally.png" --shot scoreboard:"$out/match-end.png"
./zelko-shot --time 10:03:00 --key 8000:c --shot 21000:"$out/card.png" --key 25000:space
# Four players to 20 points: the first rally does not decide the match, so
# the field stands still with the new scores until the key at 200 s.
./zelko-shot --time 10:03:00 --key 8000:o --key 8300:enter --key 8600:enter --key 8700:down \
    --key 8800:enter --key 9200:esc --key 9600:p --shot 150000:"$out/round-end.png" --key 200000:space
