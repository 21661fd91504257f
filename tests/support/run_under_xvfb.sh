#!/bin/bash
# Runs a GUI test program on a virtual X display of its own, so GUI tests pass
# on machines without a display. GTK's own libraries leave memory behind at
# exit that is not ours; LeakSanitizer is told to ignore those libraries only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan_gtk.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# No accessibility bus and no desktop portal on the virtual display.
export NO_AT_BRIDGE=1 GTK_A11Y=none GDK_BACKEND=x11
# xvfb-run -a takes the first free display number from where it starts;
# test programs started at the same moment would race for the same number, so
# each starts its search at a number of its own.
start=$(( (RANDOM * 32768 + RANDOM) % 50000 + 100 ))
exec xvfb-run -n "$start" -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
