#!/bin/bash
# Ten minutes of 6-channel 48 kHz 16-bit PCM split into six WAV files, once
# by CPcm (bench/pcm_split_run: the WAV read in 64 KiB blocks, as the encode
# thread feeds it) and once by ffmpeg's channelsplit filter. Both read the
# same WAV file from the same folder and write into it. Prints the best wall
# time of each over the runs and the ratio ffmpeg / CPcm (above 1.0: CPcm is faster).
# Usage: bench/pcm_split_bench.sh [build folder, default build/rel] [runs, default 3]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/rel}
runs=${2:-3}
program="$build/bench/pcm_split_run"
[ -x "$program" ] || { echo "build pcm_split_run first (cmake --build $build --target pcm_split_run)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=600" \
  -af "pan=5.1|c0=c0|c1=0.9*c0|c2=0.8*c0|c3=0.7*c0|c4=0.6*c0|c5=0.5*c0" -c:a pcm_s16le "$work/six.wav"

now() { date +%s.%N; }
best_ours=
best_ffmpeg=
for ((run = 0; run < runs; run++)); do
  rm -f "$work"/out*.wav
  start=$(now)
  "$program" "$root/data/kzcore.xml" "$work/six.wav" "$work/out.wav" > /dev/null
  ours=$(awk "BEGIN { print $(now) - $start }")
  rm -f "$work"/out*.wav
  start=$(now)
  ffmpeg -loglevel error -i "$work/six.wav" \
    -filter_complex "channelsplit=channel_layout=5.1[a][b][c][d][e][f]" \
    -map "[a]" "$work/out.wav" -map "[b]" "$work/out_ch2.wav" -map "[c]" "$work/out_ch3.wav" \
    -map "[d]" "$work/out_ch4.wav" -map "[e]" "$work/out_ch5.wav" -map "[f]" "$work/out_ch6.wav"
  theirs=$(awk "BEGIN { print $(now) - $start }")
  if [ -z "$best_ours" ] || awk "BEGIN { exit !($ours < $best_ours) }"; then best_ours=$ours; fi
  if [ -z "$best_ffmpeg" ] || awk "BEGIN { exit !($theirs < $best_ffmpeg) }"; then best_ffmpeg=$theirs; fi
done
printf 'CPcm split:         %.2f s\n' "$best_ours"
printf 'ffmpeg channelsplit: %.2f s\n' "$best_ffmpeg"
printf 'ratio ffmpeg / CPcm: %.2f\n' "$(awk "BEGIN { print $best_ffmpeg / $best_ours }")"
