#!/usr/bin/env bash
# Installs the Debian packages that building (play) or testing (test) needs,
# only those that are missing: with apt-get as root, else through sudo.
# play: the game; package: the Debian package; test: everything the tests use.
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config libsdl2-dev libx11-dev libxcb-shm0-dev libpng-dev libenet-dev)
package_pkgs=("${build_pkgs[@]}" dpkg-dev file)
test_pkgs=("${package_pkgs[@]}" libgtest-dev xvfb xdotool imagemagick x11-utils xauth strace openbox
  lintian desktop-file-utils appstream man-db libxtst-dev clang-format)

case "${1:-}" in
  play) wanted=("${build_pkgs[@]}") ;;
  package) wanted=("${package_pkgs[@]}") ;;
  test) wanted=("${test_pkgs[@]}") ;;
  *) echo "usage: $0 play|package|test" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "These packages are missing and sudo is not available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# One line a step; the package manager's own output (a thousand lines for
# the test packages) goes to a log, shown only when a step fails.
log=$(mktemp "${TMPDIR:-/tmp}/zelko-install-deps.XXXXXX")
echo "Installing ${#missing[@]} Debian packages (full log: $log): ${missing[*]}"
step() {
  local what=$1
  shift
  echo "  $what"
  if ! "$@" >>"$log" 2>&1; then
    echo "$what failed; the end of the log ($log):" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}
step "updating the package lists" "${as_root[@]}" apt-get update
step "installing the packages" "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
echo "  done"
