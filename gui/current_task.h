// What the GUI's dialogs need to know of the task list's current task. The
// task list installs the source; until then there is no current task.
#pragma once

#include <cstdint>

struct Task;

// True when a task is current; its error code goes to *errorCode.
using CurrentTaskErrorSource = bool (*)(int32_t* errorCode);
void SetCurrentTaskErrorSource(CurrentTaskErrorSource source);
bool GetCurrentTaskError(int32_t* errorCode);

// A queue worker took the task or its job runs: its texts are being read, so
// the dialogs leave them alone.
bool TaskIsRunning(const Task& task);
