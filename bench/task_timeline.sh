#!/bin/bash
# Where a task's time goes: runs a command with wrappers first on PATH around
# the tools a task starts, and prints when each tool started and ended,
# in seconds from the command's start, then when the command ended. Unlike
# strace, the wrappers cost the tools almost nothing (a shell each).
#   bench/task_timeline.sh build/rel/bin/velq_transcode [options] clip.mp4
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 command [arguments...]" >&2; exit 1; }
wrappers=$(mktemp -d)
trap 'rm -rf "$wrappers"' EXIT
log="$wrappers/times.log"
for tool in mediainfo mplayer mencoder ffmpeg x264 lame mkvmerge; do
  real=$(command -v "$tool") || continue
  # shellcheck disable=SC2016  # the wrapper expands these, not this script
  printf '#!/bin/bash\necho "$(date +%%s.%%N) start %s" >> "%s"\n"%s" "$@"\nrc=$?\necho "$(date +%%s.%%N) end %s $rc" >> "%s"\nexit $rc\n' \
    "$tool" "$log" "$real" "$tool" "$log" >"$wrappers/$tool"
  chmod +x "$wrappers/$tool"
done
touch "$log"
start=$(date +%s.%N)
PATH="$wrappers:$PATH" "$@" >/dev/null 2>&1 || echo "(the command ended with $?)"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" '{ printf "%6.3f %s %s %s\n", $1 - s, $2, $3, $4 } END { printf "%6.3f exit\n", e - s }' "$log"
