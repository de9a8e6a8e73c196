#!/usr/bin/env bash
# The house stands in floors: each folder of the game includes only the
# floors below it and the platform's one door (platform/platform.h); the
# folders every host shares include nothing of a host or of SDL.
# Usage: layers_test.sh SOURCE-DIR
set -euo pipefail
cd "$1/src"

# A floor and the folders it may include, the floor itself among them.
declare -A may=(
  [state]="state"
  [gfx]="state gfx"
  [render]="state gfx render"
  [match]="state gfx render match"
  [shell]="state gfx render match shell"
)
fail=0
for floor in state gfx render match shell; do
  while IFS=: read -r file _ include; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$include")
    [ "$target" = platform/platform.h ] && continue
    top=${target%%/*}
    if [[ " ${may[$floor]} " != *" $top "* ]]; then
      echo "$file includes $target: $floor may include only ${may[$floor]} and platform/platform.h" >&2
      fail=1
    fi
  done < <(grep -rn '#include "' "$floor" || true)
done

# Shared by every host: no SDL, no host folder.
while IFS= read -r line; do
  echo "host-neutral code reaches into a host: $line" >&2
  fail=1
done < <(grep -rnE '#include (<SDL|"platform/(sdl|headless)/)' platform/*.h platform/*.cpp platform/picture platform/input \
  2>/dev/null || true)

[ $fail -eq 0 ] && echo "every floor includes only what lies below it"
exit $fail
