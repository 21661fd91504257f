#!/bin/bash
# Installs what is missing, builds the program and runs it with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQ_TESTS=OFF -DVELQ_BENCH=OFF >/dev/null
cmake --build "$build" --target velquarion program_data
exec "$build/bin/velquarion" "$@"
