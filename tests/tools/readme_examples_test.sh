#!/usr/bin/env bash
# The screenshot examples of the README work as written: every `./zelko-shot`
# line of the Tools section's code blocks is taken from the README itself and
# run in a fresh folder laid out like build/ (the tool and ZELKO.PIC), and
# every picture it names must come out as a PNG.
# Usage: readme_examples_test.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
readme=$(cd "$1" && pwd)/README.md
build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Lines of code blocks between "## Tools" and the next section.
mapfile -t examples < <(awk '
  /^## / { tools = ($0 == "## Tools") }
  tools && /^```/ { code = !code; next }
  tools && code && /^\.\/zelko-shot / { print }
' "$readme")
[ ${#examples[@]} -gt 0 ] || fail "no ./zelko-shot example found in the README's Tools section"

n=0
for example in "${examples[@]}"; do
  n=$((n + 1))
  dir=$tmp/example$n
  mkdir "$dir"
  ln -s "$build/zelko-shot" "$dir/zelko-shot"
  ln -s "$build/ZELKO.PIC" "$dir/ZELKO.PIC"
  echo "+ $example"
  (cd "$dir" && timeout 120 bash -c "$example") || fail "example $n exited with $?: $example"
  # The pictures it names: the part after the first colon of each --shot.
  read -ra words <<< "$example"
  shots=0
  for ((k = 0; k + 1 < ${#words[@]}; k++)); do
    [ "${words[k]}" = --shot ] || continue
    file=${words[k + 1]#*:}
    shots=$((shots + 1))
    [ -s "$dir/$file" ] || fail "example $n did not write $file"
    [ "$(head -c 4 "$dir/$file" | tail -c 3)" = PNG ] || fail "example $n: $file is not a PNG"
  done
  [ $shots -gt 0 ] || fail "example $n takes no --shot"
done
echo "ok: $n README examples"
