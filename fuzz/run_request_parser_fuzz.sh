#!/bin/bash
# Builds the request parser's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in its own build folder and runs it for a bounded time.
#   fuzz/run_request_parser_fuzz.sh [seconds, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=$root/build/fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELQ_FUZZ=ON -DVELQ_TESTS=OFF -DVELQ_BENCH=OFF >/dev/null
cmake --build "$build" --target request_parser_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/tmp"
cp "$root"/fuzz/request_corpus/* "$work/corpus"/
export TMPDIR=$work/tmp  # the target's document root goes there
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
"$build/bin/request_parser_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus"
