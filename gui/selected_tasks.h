// The tasks of the task list's selected rows, for the pages that edit tasks.
#pragma once

#include <vector>

struct Task;

// The tasks of the selected rows; with withFallback and no row selected, the
// task of the focused row (row 0 when none has the focus). A task being
// encoded is left out: its job reads its settings without a lock. Empty with
// an empty queue or no task list. GUI thread only.
std::vector<Task*> SelectedTasks(bool withFallback);
