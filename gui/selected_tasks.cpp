/*
 * Gathers the tasks behind the selected rows, or behind the focused row as a fallback, leaving out
 * rows without a task and tasks that have a job.
 */
#include "gui/selected_tasks.h"

#include "core/tasks/task_queue.h"
#include "gui/file_list.h"

std::vector<Task*> SelectedTasks(bool withFallback) {
    std::vector<Task*> tasks;
    CFileList& list = TheFileList();
    if (!list.hwnd) return tasks;
    bool anySelected = false;
    for (int row = list.NextSelectedRow(0); row >= 0; row = list.NextSelectedRow(-1)) {
        anySelected = true;
        if (Task* task = GetTask(row); task && !task->job) tasks.push_back(task);
    }
    // Tests the selection, not the result: if every selected task has a job, the list stays empty
    // instead of taking the focused row's task.
    if (anySelected || !withFallback) return tasks;
    const int focused = list.FocusedRow();
    if (Task* task = GetTask(focused >= 0 ? focused : 0); task && !task->job) tasks.push_back(task);
    return tasks;
}
