#!/bin/bash
# A live item against FFmpeg's own HTTP server: a 60 s 720p clip (H.264 and
# AAC in MP4) streamed as MPEG-TS (libx264 veryfast, AAC) by our streaming
# server (bench/live_serve) and, in the same run, by
# "ffmpeg -i clip ... -f mpegts -listen 1 http://127.0.0.1:PORT/x.ts".
# Two figures each: the time until ffprobe names the streams, and the time
# until curl has the whole stream; then the ratios ours / FFmpeg's. With
# "proxy" ours is /proxy/<clip>/stream.ts (a new address each request, so no
# request is served from an earlier one's cache file).
#   bench/live_item_bench.sh [build folder, default build/rel] [runs, default 2] [item|proxy, default item]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/rel}" && pwd)
runs=${2:-2}
kind=${3:-item}
serve=$build/bench/live_serve
for tool in ffmpeg ffprobe curl; do command -v $tool >/dev/null || { echo "needs $tool"; exit 1; }; done
[[ -x $serve ]] || { echo "build it first: cmake --build $build --target live_serve program_data"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

clip=$work/clip.mp4
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 -f lavfi -i sine=f=440:d=60 \
  -c:v libx264 -preset veryfast -c:a aac -shortest "$clip"

# The same encoding on both sides: x264 "veryfast" at 2000 kbit/s, AAC at 128 kbit/s, MPEG-TS.
echo "preset=veryfast" >"$work/veryfast.ffpreset"
ours=18451
theirs=18452
"$serve" $ours "$build/bin" "$clip" overall.container.format="MPEG TS" overall.video.format=H.264 \
  overall.video.bitrate=2000 overall.audio.autoEncoder=true overall.audio.format=LC-AAC \
  audioenc.ffmpeg.bitrate=128 videoenc.ffmpeg.preset="$work/veryfast.ffpreset" 2>"$work/serve.log" &
pids+=($!)
peer() {
  ffmpeg -v error -i "$clip" -c:v libx264 -preset veryfast -b:v 2000k -c:a aac -b:a 128k -f mpegts \
    -listen 1 "http://127.0.0.1:$theirs/x.ts" &
  pids+=($!)
  sleep 0.3
}
seconds() { local start=$1; echo "scale=2; ($(date +%s%N) - $start) / 1000000000" | bc; }
probe_time() {
  local start; start=$(date +%s%N)
  ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$1" | sort -u | tr '\n' ' ' >"$work/streams"
  seconds "$start"
}
fetch_time() {
  local start; start=$(date +%s%N)
  curl -sS -o "$work/got.ts" "$1"
  seconds "$start"
}
# Our address for one request, named by its second argument.
our_url() {
  if [[ $kind == proxy ]]; then
    ln -sf "$clip" "$work/$1.mp4"
    echo "http://127.0.0.1:$ours/proxy/$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$work/$1.mp4")/stream.ts"
  else
    echo "http://127.0.0.1:$ours/MediaServer/VideoItems/1/clip.ts"
  fi
}
sleep 0.5
echo "| run | load | ours: streams | FFmpeg: streams | ratio | ours: whole | FFmpeg: whole | ratio |"
echo "|---|---|---|---|---|---|---|---|"
for run in $(seq 1 "$runs"); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  our_probe=$(probe_time "$(our_url "probe$run")"); our_streams=$(cat "$work/streams")
  our_whole=$(fetch_time "$(our_url "whole$run")"); our_size=$(stat -c %s "$work/got.ts")
  peer; their_probe=$(probe_time "http://127.0.0.1:$theirs/x.ts"); their_streams=$(cat "$work/streams")
  wait "${pids[-1]}" 2>/dev/null || true
  peer; their_whole=$(fetch_time "http://127.0.0.1:$theirs/x.ts"); their_size=$(stat -c %s "$work/got.ts")
  wait "${pids[-1]}" 2>/dev/null || true
  echo "| $run | $load | $our_probe s | $their_probe s | $(echo "scale=2; $our_probe / $their_probe" | bc) |" \
    "$our_whole s | $their_whole s | $(echo "scale=2; $our_whole / $their_whole" | bc) |"
  echo "  streams: ours [$our_streams] $our_size bytes, FFmpeg [$their_streams] $their_size bytes" >&2
done
