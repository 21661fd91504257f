// The stream scan through which the join check and the output-duration check
// (Task::CheckJoin, Task::CheckOutputDuration) read files: the program
// installs its task scan here.
#pragma once

struct Task;

// Fills the task's duration and stream descriptions from its file (mode 0
// for a queued task, 1 for an output); 0 when scanned.
using TaskScanner = int (*)(Task* task, int mode);
// Until one is installed the checks find nothing to compare and pass.
void SetTaskScanner(TaskScanner scanner);
