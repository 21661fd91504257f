#!/bin/bash
# Installs what is missing, builds the program and transcodes the given files
# with the default settings (a short test clip it makes when given none),
# printing where each output went. With --gui it opens the main window instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQ_TESTS=OFF -DVELQ_BENCH=OFF >/dev/null
cmake --build "$build" --target velquarion velq_transcode program_data
if [ "${1:-}" = "--gui" ]; then
  shift
  exec "$build/bin/velquarion" "$@"
fi
if [ $# -eq 0 ]; then
  clips=$(mktemp -d)
  ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=440 \
    -t 3 -shortest "$clips/sample.mp4"
  echo "No files given: transcoding the test clip $clips/sample.mp4"
  set -- "$clips/sample.mp4"
fi
exec "$build/bin/velq_transcode" "$@"
