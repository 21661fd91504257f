// The run of one queued task from its checks to the finished, multiplexed and
// checked output file.
#pragma once

#include <cstdint>

struct Task;

// Runs the task on the calling worker thread under the core's job mutex. The
// task's state when the run ends (a TaskState): Encoding or Finishing when it
// succeeded, Error when it failed, Stopping or Skipping when the user ended
// it. A task that fails its first checks is Error without anything run.
int32_t TranscodeTask(Task* task);
