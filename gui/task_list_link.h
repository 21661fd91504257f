// What start-up and the core event handler need of the task list (CFileList)
// and of the current task. The task list installs its own operations; until
// it does, files are queued as plain tasks and the row operations do nothing.
// Every operation runs on the GUI thread.
#pragma once

struct Task;

struct TaskListHooks {
    // Queues a file (a folder, playlist or cue sheet may give several tasks): the number queued.
    int (*addFile)(const char* path);
    // Rebuilds the rows from the queue.
    void (*refill)();
    // Rewrites the row of the task.
    void (*updateRow)(Task* task);
    // Copies the rows' check boxes into the tasks.
    void (*syncCheckStates)();
    // Selects the row, gives it the focus and makes its task the current task.
    void (*selectRow)(int row);
    // Scrolls the list by that many pixels (negative: up).
    void (*scrollBy)(int pixels);
    // The task of the current row (GetCurrentTask), or null.
    Task* (*currentTask)();
};

// A null member keeps that operation's default.
void SetTaskListHooks(const TaskListHooks& hooks);
const TaskListHooks& TaskList();
