// The task the queue run works on, held while the record lives, with its
// figures brought up to date by the core's progress reader.
#pragma once

#include "core/tasks/task_queue.h"

struct RunningTask {
    RunningTask();
    QueueSnapshot queue;      // holds every queued task, the running one with them
    Task* task = nullptr;     // null while no task runs
    float percent = 0.0f;     // its progress, 0 without one
};
