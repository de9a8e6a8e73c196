#!/usr/bin/env bash
# tools/install-deps.sh says one line a step and keeps the package
# manager's output in a log, shown only when a step fails. A stand-in for
# apt-get, dpkg-query and id on the PATH (nothing is installed): every
# package is missing, apt-get prints as much as a real install does and
# fails on request.
# Usage: install_deps_test.sh SOURCE-DIR
set -u
src=$(cd "${1:?usage: $0 SOURCE-DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() {
    echo "FAIL: $*"
    fails=$((fails + 1))
}

mkdir "$work/bin" "$work/tmp"
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
for i in $(seq 1 600); do echo "Get:$i http://deb.example/debian stable/main package-$i"; done
if [ "$1" = install ] && [ -n "${FAKE_APT_FAILS:-}" ]; then
    echo "E: Unable to locate package $FAKE_APT_FAILS" >&2
    exit 100
fi
echo "Setting up $* ..."
FAKE
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
chmod +x "$work/bin/"*

run() { PATH="$work/bin:$PATH" TMPDIR="$work/tmp" bash "$src/tools/install-deps.sh" "$@" >"$work/out" 2>&1; }

for what in play package test; do
    rm -f "$work/tmp/"*
    run "$what"
    code=$?
    lines=$(wc -l <"$work/out")
    [ "$code" -eq 0 ] || fail "$what: exit code $code: $(cat "$work/out")"
    [ "$lines" -le 5 ] || fail "$what: $lines lines shown, want a line a step"
    grep -q "Get:600" "$work/out" && fail "$what: the package manager's output is shown"
    log=$(ls "$work/tmp/"zelko-install-deps.* 2>/dev/null)
    grep -q "Get:600" "$log" 2>/dev/null || fail "$what: no full log kept"
    grep -qF "$log" "$work/out" || fail "$what: the log's place is not said"
    echo "ok: $what: $lines lines, the full log in $(basename "$log")"
done

FAKE_APT_FAILS=libgtest-dev run test
code=$?
[ "$code" -ne 0 ] || fail "a failed install exits 0"
grep -q "E: Unable to locate package libgtest-dev" "$work/out" || fail "the failure is not shown: $(cat "$work/out")"
grep -q "installing the packages failed" "$work/out" || fail "the failed step is not named"
echo "ok: a failed install: exit code $code, the end of the log shown"

[ "$fails" -eq 0 ] || exit 1
echo "install-deps.sh: a line a step, the log on failure"
