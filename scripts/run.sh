#!/bin/bash
# Installs what is missing, builds the program and lets it transcode the given
# files with the default settings ("velquarion -start -exit FILE..."; on a
# virtual display when there is none), a short test clip it makes when given
# none. The program says on the terminal where each output went or why a task
# failed. With --gui it opens the main window instead. The exit code is the
# program's: 0 when every task succeeded.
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
gui=0
if [ "${1:-}" = "--gui" ]; then
  gui=1
  shift
fi
# Absolute names: a file whose name begins with '-' is then never taken for an option.
files=()
for file in "$@"; do
  case "$file" in
    /*) files+=("$file") ;;
    *) files+=("$PWD/$file") ;;
  esac
done
set -- "${files[@]}"
if [ "$gui" = 1 ]; then
  exec "${display[@]}" "$build/bin/velquarion" "$@"
fi
if [ $# -eq 0 ]; then
  clips=$(mktemp -d)
  ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=440 \
    -t 3 -shortest "$clips/sample.mp4"
  echo "No files given: transcoding the test clip $clips/sample.mp4"
  set -- "$clips/sample.mp4"
fi
exec "${display[@]}" "$build/bin/velquarion" -start -exit "$@"
