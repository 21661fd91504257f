#!/bin/bash
# Installs what is missing, builds the program and lets it transcode the given
# files with the default settings ("velquarion -start -exit FILE..."; on a
# virtual display when there is none), a short test clip it makes when given
# none, then prints where each output went. With --gui it opens the main
# window instead. The exit code is the program's: 0 when every task succeeded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQ_TESTS=OFF -DVELQ_BENCH=OFF >/dev/null
cmake --build "$build" --target velquarion program_data
display=()
if [ -z "${DISPLAY:-}" ]; then
  display=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
fi
if [ "${1:-}" = "--gui" ]; then
  shift
  exec "${display[@]}" "$build/bin/velquarion" "$@"
fi
if [ $# -eq 0 ]; then
  clips=$(mktemp -d)
  ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=440 \
    -t 3 -shortest "$clips/sample.mp4"
  echo "No files given: transcoding the test clip $clips/sample.mp4"
  set -- "$clips/sample.mp4"
fi
stamp=$(mktemp)
status=0
"${display[@]}" "$build/bin/velquarion" -start -exit "$@" || status=$?
# The outputs are named after their sources and written beside them unless an output folder is set.
for source in "$@"; do
  stem=$(basename "${source%.*}")
  found=$(find "$(dirname "$source")" -maxdepth 1 -newer "$stamp" -name "$stem*" ! -path "$source" | head -n 1)
  echo "$source -> ${found:-no output}"
done
rm -f "$stamp"
exit "$status"
