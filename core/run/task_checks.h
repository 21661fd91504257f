// The stream scan through which the join check and the output-duration check
// (Task::CheckJoin, Task::CheckOutputDuration) read files: the engine's
// ScanTask unless a test installs another.
#pragma once

struct Task;

// Fills the task's duration and stream descriptions from its file (mode 0
// for a queued task, 1 for an output); 0 when scanned.
using TaskScanner = int (*)(Task* task, int mode);
// Null restores the engine's scan.
void SetTaskScanner(TaskScanner scanner);
