#include "server/running_task.h"

#include "core/run/progress.h"
#include "core/tasks/engine_state.h"

#include <algorithm>

RunningTask::RunningTask() {
    Task* current = TheEngineState().currentRunTask.load();
    const std::vector<Task*>& tasks = queue.tasks();
    // Only a task the snapshot holds: the run may have moved on meanwhile.
    if (!current || std::find(tasks.begin(), tasks.end(), current) == tasks.end()) return;
    task = current;
    const float now = UpdateTaskStats(task, true);
    percent = now > 0.0f ? now : task->progress;
}
