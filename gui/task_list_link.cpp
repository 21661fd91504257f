/*
 * Keeps the table of function pointers through which other code reaches the task list. The table
 * starts with working defaults, so a caller can call an entry without a null test.
 * SetTaskListHooks fills it and TaskList hands it out by reference, with no lock around either.
 */
#include "gui/task_list_link.h"

#include "core/tasks/task_queue.h"

namespace {

int QueuePlainFile(const char* path) {
    Task* task = AllocTask(path);
    if (!task) return 0;
    // A negative result means the queue did not take the task, so it is freed here.
    if (AppendTask(task) < 0) {
        task->Free();
        return 0;
    }
    return 1;
}

void Nothing() {}
void NoRow(Task*) {}
void NoSelection(int) {}
void NoScroll(int) {}
Task* NoCurrentTask() { return nullptr; }

constexpr TaskListHooks kDefaults{QueuePlainFile, Nothing, NoRow, Nothing, NoSelection, NoScroll, NoCurrentTask};

TaskListHooks g_hooks = kDefaults;

// Null puts the default back, even over an operation installed earlier.
template <typename T>
void Take(T& field, T given, T fallback) {
    field = given ? given : fallback;
}

}  // namespace

void SetTaskListHooks(const TaskListHooks& hooks) {
    Take(g_hooks.addFile, hooks.addFile, kDefaults.addFile);
    Take(g_hooks.refill, hooks.refill, kDefaults.refill);
    Take(g_hooks.updateRow, hooks.updateRow, kDefaults.updateRow);
    Take(g_hooks.syncCheckStates, hooks.syncCheckStates, kDefaults.syncCheckStates);
    Take(g_hooks.selectRow, hooks.selectRow, kDefaults.selectRow);
    Take(g_hooks.scrollBy, hooks.scrollBy, kDefaults.scrollBy);
    Take(g_hooks.currentTask, hooks.currentTask, kDefaults.currentTask);
}

const TaskListHooks& TaskList() { return g_hooks; }
