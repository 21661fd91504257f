#!/bin/bash
# Builds one fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in its own build folder and runs it for a
# bounded time on a copy of its seed corpus.
#   fuzz/run_fuzz.sh TARGET CORPUS_FOLDER [seconds, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1
seeds=$2
seconds=${3:-60}
build=$root/build/fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELQ_FUZZ=ON -DVELQ_TESTS=OFF -DVELQ_BENCH=OFF >/dev/null
cmake --build "$build" --target "$target"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/tmp"
cp "$seeds"/* "$work/corpus"/
export TMPDIR=$work/tmp  # whatever a target writes goes there
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
"$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus"
