#!/usr/bin/env bash
# Builds the game for the browser into WEB-BUILD/site: the page, zelko.js,
# zelko.wasm, and ZELKO.PIC with the icon, which the native build draws
# (zelko-mkpic), so NATIVE-BUILD must be a configured native build folder.
# Debian's Emscripten, no ports: nothing is downloaded at build time.
# Usage: tools/web/build-site.sh NATIVE-BUILD WEB-BUILD
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 NATIVE-BUILD WEB-BUILD" >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$1" && pwd)
web=$2
jobs=${JOBS:-2}
command -v emcmake >/dev/null || { echo "emcmake is missing (Debian package emscripten)" >&2; exit 1; }

cmake --build "$native" -j"$jobs" --target zelko_pic zelko_icons
# Debian's emcc runs its JavaScript optimiser with whatever node is first on
# the path; Debian's own acorn must be found from there too.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$source_dir" -B "$web" -DCMAKE_BUILD_TYPE=Release \
  -DZELKO_PIC="$native/ZELKO.PIC" -DZELKO_ICON="$native/icons/hicolor/64x64/apps/zelko.png" >/dev/null
cmake --build "$web" -j"$jobs"
echo "The site is in $(cd "$web/site" && pwd)"
