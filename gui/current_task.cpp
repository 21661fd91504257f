/*
 * Answers two questions for the dialogs: the current task's error, asked of a function installed
 * at run time, and whether the running queue is using a task.
 */
#include "gui/current_task.h"

#include "core/host/engine_host.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"

#include <atomic>

namespace {
std::atomic<CurrentTaskErrorSource> g_source{nullptr};
}

void SetCurrentTaskErrorSource(CurrentTaskErrorSource source) { g_source = source; }

bool GetCurrentTaskError(int32_t* errorCode) {
    // Loaded once, so the null check and the call use the same pointer.
    CurrentTaskErrorSource source = g_source.load();
    int32_t code = 0;
    if (!source || !source(&code)) return false;
    if (errorCode) *errorCode = code;
    return true;
}

bool TaskIsRunning(const Task& task) {
    if (task.job) return true;
    switch (GetTaskState(&task)) {
        case TaskState::Encoding:
        case TaskState::Paused:
        case TaskState::Splitting:
        case TaskState::Stopping:
        case TaskState::Skipping:
        case TaskState::Finishing: return true;
        default: break;
    }
    // Taken by a worker of the run that goes, before its state shows it.
    const uint32_t flags = std::atomic_ref<uint32_t>(const_cast<Task&>(task).flags).load();
    // The flag alone does not count: with no worker left running, a visited task is idle.
    return (flags & TaskVisited) && GetEngineHost().runningWorkers.load() > 0;
}
