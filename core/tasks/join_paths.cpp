/*
 * Joins the paths of one group into text that the caller's outer quotes complete.
 */
#include "core/tasks/join_paths.h"

#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "platform/command_line.h"

std::string JoinTaskPaths(const Task* task, const char* separator) {
    if (!task || !task->source.get()) return std::string();
    std::string joined = EscapeInsideQuotes(task->source.get());
    // Group 0 means ungrouped; without this return, neighbouring ungrouped tasks would be joined.
    if (task->group == 0) return joined;
    const std::string between = std::string("\"") + (separator ? separator : " ") + "\"";
    // Stops at the first task of another group.
    for (const Task* next = GetNextTask(task); next && next->group == task->group; next = GetNextTask(next))
        if (next->source.get()) joined += between + EscapeInsideQuotes(next->source.get());
    return joined;
}
