#!/bin/bash
# The task run against the bare shell pipeline of the same tools: a 1080p,
# ten-second lavfi clip encoded with x264 (5000 kbit/s) and LAME (128 kbit/s)
# into Matroska, once by velq_transcode (the program's own start-up and queue
# run, FFmpeg as its video and audio source) and once by ffmpeg | x264,
# ffmpeg | lame and mkvmerge, at the x264 presets "veryfast" and
# "ultrafast". The pipeline's x264 gets exactly the
# options the task run gave it (recorded by a wrapper). Prints the wall times
# and the ratio pipeline / task run (above 1.0: the task run is faster), and
# the same after taking off the task run's fixed cost, measured as its time
# for a one-second clip less a tenth of the pipeline's (the stream scan and
# the start checks of the decoders, which the bare pipeline does not have).
# The same measure taken of the pipeline itself (its one-second run less a
# tenth of its ten-second run) is the fixed cost the tools have on their own
# (their starts, x264's flush, mkvmerge); the last column is what the task run
# adds beyond it.
# Usage: bench/task_run_bench.sh [build folder, default build/rel] [runs, default 3]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/rel}
runs=${2:-3}
program="$build/bin/velq_transcode"
[ -x "$program" ] || { echo "build velq_transcode first (cmake --build $build --target velq_transcode)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
  -t 10 -c:v libx264 -preset ultrafast -crf 16 -c:a pcm_s16le "$work/clip.mkv"
ffmpeg -loglevel error -i "$work/clip.mkv" -t 1 -c copy "$work/second.mkv"

now() { date +%s.%N; }

# x264 as the task run starts it, its options recorded up to the input description.
printf '#!/bin/sh\necho "$@" > "%s/x264-options"\nexec x264 "$@"\n' "$work" > "$work/x264"
chmod +x "$work/x264"

pipeline() {  # clip name
  local out="$work/pipe" options
  rm -rf "$out" && mkdir "$out"
  options=$(sed 's/ --demuxer .*//; s/--no-progress //' "$work/x264-options")
  ffmpeg -loglevel error -i "$work/$1.mkv" -an -f yuv4mpegpipe - |
    x264 --quiet $options --demuxer y4m -o "$out/video.264" - 2>/dev/null &
  ffmpeg -loglevel error -i "$work/$1.mkv" -vn -f wav - | lame --quiet -b 128 - "$out/audio.mp3" &
  wait
  mkvmerge -q -o "$out/clip.mkv" "$out/video.264" "$out/audio.mp3"
}

task_run() {  # item of "videoenc.x264.preset", clip name
  local out="$work/task"
  rm -rf "$out" && mkdir "$out"
  "$program" --set overall.task.destdir="$out/" --set overall.task.tempdir="$out/" \
    --set overall.video.autoSource=0 --set overall.video.source=1 --set overall.audio.autoSource=0 \
    --set overall.audio.source=3 --set overall.video.bitrate=5000 --set audioenc.lame.bitrate=128 \
    --set videoenc.x264.preset="$1" --set videoenc.x264.path="$work/x264" "$work/$2.mkv" >/dev/null 2>&1
  [ -s "$out/$2.mkv" ] || { echo "the task run made no output" >&2; exit 1; }
}

best() {  # command...: the best wall time of the runs
  local best_time=""
  for _ in $(seq "$runs"); do
    local start end t
    start=$(now); "$@"; end=$(now)
    t=$(awk "BEGIN { print $end - $start }")
    if [ -z "$best_time" ] || awk "BEGIN { exit !($t < $best_time) }"; then best_time=$t; fi
  done
  printf '%.2f' "$best_time"
}

printf '%-10s %12s %12s %8s %12s %14s %16s %14s\n' preset "pipeline s" "task run s" ratio "fixed s" "ratio w/o fixed" \
  "pipeline fixed s" "beyond it s"
for preset in Veryfast Ultrafast; do
  t=$(best task_run "$preset" clip)
  p=$(best pipeline clip)
  f=$(best task_run "$preset" second)
  q=$(best pipeline second)
  fixed=$(awk "BEGIN { print $f - $p / 10 }")
  own=$(awk "BEGIN { print $q - $p / 10 }")
  printf '%-10s %12s %12s %8.2f %12.2f %14.2f %16.2f %14.2f\n' "$preset" "$p" "$t" "$(awk "BEGIN { print $p / $t }")" \
    "$fixed" "$(awk "BEGIN { print $p / ($t - $fixed) }")" "$own" "$(awk "BEGIN { print $fixed - $own }")"
done
