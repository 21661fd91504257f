// Acting on a task from outside its job: stop it, pause and resume its child
// processes, change their priority, and record an error.
#pragma once

#include "core/tasks/task.h"

#include <cstdint>

// Sets Stopping on the task, or on every task with a job for null; the host's answer.
int32_t StopTask(Task* task);
// Pauses a running (Encoding) task or resumes a Paused one; -1 for no task, else 0.
int PauseTask(Task* task);
// Gives every encoder process of the task's job the priority class; -1 for no
// task or when its job is missing, else 0.
int SetTaskPriority(Task* task, uint32_t priorityClass);
// Stores the code; a nonzero code makes the task Error unless it is Stopping.
void SetTaskError(TaskError code, Task* task);
// Console tools here never open windows of their own: nothing to hide.
void EnsureHiddenConsole();
