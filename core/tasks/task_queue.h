// The task table and the queue: a chain of next links from the queue head
// through the tasks of the engine's table of 108 slots.
//
// One lock guards the links, the slots and the holds. It is held only inside
// these operations and never while the host is called. A task pointer taken
// from the queue stays valid while the task is held: a held task is never
// freed (Task::Free of it waits for its last release) and ClearQueue leaves it
// queued. Queue workers hold the task they run.
#pragma once

#include "core/tasks/task.h"

#include <vector>

struct EngineState;

// A new task in the first free slot, not yet queued: flags TaskInUse and
// TaskOwnVideoId, the path and its file type, target ratio 1.0. With no free
// slot the user is told and the result is null.
Task* AllocTask(const char* sourcePath);
// How many slots of the table are free.
int FreeTaskSlots();
// Links the task in before the task at that position (0 first, the queue's
// length appends): 0, or -1 for a position beyond the end, a task that is
// queued already or a slot that is not allocated.
int InsertTask(Task* task, int position);
// Links the task in at the end: its index, or -1 as for InsertTask.
int AppendTask(Task* task);
// The next task; the first for null.
Task* GetNextTask(const Task* task);
// The task at that index (0 first), or null.
Task* GetTask(int index);
int GetTaskIndex(const Task* task);
// The first queued task whose source is exactly the path.
Task* FindTask(const char* path);
// Frees every queued task that is not held; the held ones stay queued.
void ClearQueue();
// Takes a queued task out of the queue and frees it, as ClearQueue does one:
// 0, or -1 when it is not queued or is held (a running task stays queued).
int RemoveQueuedTask(Task* task);
// The task's state; for null the state of the first queued task that has a
// job, Ready when none has one.
TaskState GetTaskState(const Task* task);
// Sets the task's state, or for null that of every queued task with a job,
// then sends TaskStateChanged; the host's answer.
int32_t SetTaskState(Task* task, TaskState state);
// Sets a task whose job starts Encoding, unless a stop, skip or error came
// meanwhile: that state stands and the answer is false. The first sends
// TaskStateChanged; the second is the plain write a task copy gets.
bool SetTaskEncodingUnlessEnded(Task* task);
bool StoreTaskEncodingUnlessEnded(Task* task);

void HoldTask(Task* task);
// Ends one hold; the last one frees a task whose free was asked for meanwhile.
void ReleaseTask(Task* task);

// Every queued task in queue order, each held while the snapshot lives.
class QueueSnapshot {
public:
    QueueSnapshot();
    ~QueueSnapshot();
    QueueSnapshot(const QueueSnapshot&) = delete;
    QueueSnapshot& operator=(const QueueSnapshot&) = delete;
    const std::vector<Task*>& tasks() const { return tasks_; }

private:
    std::vector<Task*> tasks_;
};

// Empties the state's table and queue (InitEngineState).
void ResetTaskTable(EngineState& state);
