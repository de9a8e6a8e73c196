#!/usr/bin/env bash
# Fuzzes the recording reader with libFuzzer (clang), starting from the kept
# recordings. Usage: tests/fuzz/run-fuzz.sh [SECONDS]   (default 600)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v clang++ >/dev/null || { echo "clang++ is not installed" >&2; exit 2; }
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$root/src" \
    "$here/recording_fuzz.cpp" "$root/src/record/recording.cpp" "$root/src/record/checksum.cpp" \
    -o "$work/recording_fuzz"
mkdir -p "$work/corpus"
cp "$root"/tests/recordings/*.zrec "$work/corpus/" 2>/dev/null || true
"$work/recording_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=512 -timeout=5 \
    -print_final_stats=1 "$work/corpus"
