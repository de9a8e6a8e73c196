#!/usr/bin/env bash
# Builds the game for the browser into BUILD/web/site, which the other
# browser tests serve, and checks that the folder is whole by itself: a
# static web host needs nothing else. Usage: build_site_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
if ! command -v emcmake >/dev/null; then
  if [ -n "${CI:-}" ]; then echo "FAIL: Emscripten is missing under CI" >&2; exit 1; fi
  echo "skipped: Emscripten is not installed (tools/install-deps.sh test)"
  exit 77
fi
JOBS=2 bash "$(dirname "$0")/../../tools/web/build-site.sh" "$build" "$build/web"
site=$build/web/site
for file in index.html zelko-page.js zelko.js zelko.wasm ZELKO.PIC; do
  [ -s "$site/$file" ] || { echo "FAIL: the site has no $file" >&2; exit 1; }
done
cmp -s "$build/ZELKO.PIC" "$site/ZELKO.PIC" || { echo "FAIL: the site's ZELKO.PIC is not the build's" >&2; exit 1; }
# Everything the page loads lies beside it.
if grep -nE '(src|href)="(https?:)?//' "$site/index.html"; then
  echo "FAIL: the page loads something from elsewhere" >&2
  exit 1
fi
echo "the site in $site is whole"
