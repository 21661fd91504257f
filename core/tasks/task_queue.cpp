/*
 * Keeps the tasks in a fixed table of slots and strings the queued ones together through their
 * next links. AllocTask claims a slot, InsertTask or AppendTask links it in, and RemoveQueuedTask,
 * ClearQueue or Task::Free unlinks it and gives the slot back. Hold counts kept beside the table
 * delay that last step: a slot freed while held is only marked, and the final release empties it.
 * Links, slots and holds change under g_mutex, while a given task's state word is read and written
 * atomically without it. Host events go out after the lock is dropped.
 */
#include "core/tasks/task_queue.h"

#include "core/tasks/engine_state.h"
#include "core/files/file_types.h"
#include "core/host/host_event.h"

#include <cstring>
#include <functional>
#include <atomic>
#include <mutex>
#include <string>

namespace {

constexpr const char* kSupportAddress = "support@velquarion.example";

std::mutex g_mutex;
// Indexed like the task table: one count of open holds per slot, guarded by g_mutex.
std::array<int, kTaskSlots> g_holds{};
// A free asked for while the task was held: done by the last release.
std::array<bool, kTaskSlots> g_freeWhenReleased{};

// The head is a Task of its own that stands before the first queued one, so linking and unlinking
// need no special case for an empty queue or the first place.
Task& Head() { return TheEngineState().queueHead; }

// The task's slot in the table, or -1 when it is not one of the table's allocated slots.
int SlotOf(const Task* task) {
    // std::less orders pointers from different arrays too, which the built-in comparison does not
    // promise, so a task outside the table can be tested.
    Task* first = TheEngineState().tasks.data();
    std::less<const Task*> before;
    if (!task || before(task, first) || !before(task, first + kTaskSlots)) return -1;
    return (task->flags & TaskInUse) ? static_cast<int>(task - first) : -1;
}

// The head is not counted: the first queued task has index 0.
int IndexLocked(const Task* task) {
    int index = 0;
    for (Task* t = Head().next; t; t = t->next, ++index)
        if (t == task) return index;
    return -1;
}

// Gives the index the task had, or -1 with the queue unchanged. The slot stays allocated.
int UnlinkLocked(Task* task) {
    int index = 0;
    for (Task* prev = &Head(); prev->next; prev = prev->next, ++index) {
        if (prev->next != task) continue;
        prev->next = task->next;
        task->next = nullptr;
        return index;
    }
    return -1;
}

// The task must already be out of the queue.
void ReleaseSlotLocked(Task* task, int slot) {
    // A held slot keeps its contents, its TaskInUse flag and its place in taskCount, so holders
    // can go on using the task.
    if (g_holds[slot] > 0) {
        g_freeWhenReleased[slot] = true;
        return;
    }
    *task = Task{};
    g_freeWhenReleased[slot] = false;
    --TheEngineState().taskCount;
}

void ReleaseLocked(Task* task) {
    int slot = SlotOf(task);
    if (slot < 0 || g_holds[slot] == 0) return;
    // The count drops before ReleaseSlotLocked looks at it, or that call would only mark the slot
    // again. With two holds, 2 to 1 frees nothing and 1 to 0 does.
    if (--g_holds[slot] == 0 && g_freeWhenReleased[slot]) ReleaseSlotLocked(task, slot);
}

// A task already in the queue is refused because linking it twice would cut off part of the chain
// or close it into a loop.
bool Linkable(const Task* task) { return SlotOf(task) >= 0 && IndexLocked(task) < 0; }

}  // namespace

Task* AllocTask(const char* sourcePath) {
    Task* task = nullptr;
    {
        // The lock ends with this block, so the error event below goes out unlocked and the host
        // may call back into the queue.
        std::lock_guard<std::mutex> lock(g_mutex);
        EngineState& state = TheEngineState();
        for (Task& slot : state.tasks) {
            if (slot.flags & TaskInUse) continue;
            task = &slot;
            *task = Task{};
            task->flags = TaskInUse | TaskOwnVideoId;
            task->source = OwnedText(sourcePath);
            task->fileType = &GetFileType(sourcePath);
            task->targetRatio = 1.0f;
            ++state.taskCount;
            break;
        }
    }
    if (!task) {
        std::string text =
            std::string("Unable to allocate memory for the new task.\n\nPlease report this problem to ") +
            kSupportAddress + ".";
        SendHostEvent(HostEvent::ErrorMessage, HostArg(text.c_str()), HostArg("Velquarion"));
    }
    return task;
}

int FreeTaskSlots() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return kTaskSlots - TheEngineState().taskCount;
}

// Walks position links from the head. With two tasks queued, position 2 stops at the second one
// and appends; position 3 runs off the end and gives -1.
int InsertTask(Task* task, int position) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (position < 0 || !Linkable(task)) return -1;
    Task* prev = &Head();
    for (int i = 0; i < position; ++i) {
        prev = prev->next;
        if (!prev) return -1;
    }
    task->next = prev->next;
    prev->next = task;
    return 0;
}

int AppendTask(Task* task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Linkable(task)) return -1;
    int index = 0;
    Task* last = &Head();
    for (; last->next; last = last->next) ++index;
    task->next = nullptr;
    last->next = task;
    return index;
}

Task* GetNextTask(const Task* task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return task ? task->next : Head().next;
}

Task* GetTask(int index) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (index < 0) return nullptr;
    Task* t = Head().next;
    for (; t && index > 0; --index) t = t->next;
    return t;
}

int GetTaskIndex(const Task* task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return task ? IndexLocked(task) : -1;
}

Task* FindTask(const char* path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!path) return nullptr;
    for (Task* t = Head().next; t; t = t->next)
        if (t->source && std::strcmp(t->source.get(), path) == 0) return t;
    return nullptr;
}

// After freeing a task prev stays where it is, since its next link already names the following
// one; it moves on only past held tasks.
void ClearQueue() {
    std::lock_guard<std::mutex> lock(g_mutex);
    Task* prev = &Head();
    while (Task* t = prev->next) {
        int slot = SlotOf(t);
        if (slot >= 0 && g_holds[slot] > 0) {
            prev = t;  // running: it stays queued
            continue;
        }
        prev->next = t->next;
        t->next = nullptr;
        if (slot >= 0) ReleaseSlotLocked(t, slot);
    }
}

int RemoveQueuedTask(Task* task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    int slot = SlotOf(task);
    // Unlinking comes last because it alone changes the queue: a refused task keeps its place.
    if (slot < 0 || g_holds[slot] > 0 || UnlinkLocked(task) < 0) return -1;
    ReleaseSlotLocked(task, slot);
    return 0;
}

TaskState GetTaskState(const Task* task) {
    // The state word is the stop signal that other threads set while a job runs.
    if (task) return std::atomic_ref<TaskState>(const_cast<Task*>(task)->state).load();
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Task* t = Head().next; t; t = t->next)
        if (t->job) return t->state;
    return TaskState::Ready;
}

// The lock taken for a null task covers only the walk and is gone before the event is sent.
int32_t SetTaskState(Task* task, TaskState state) {
    if (task) {
        std::atomic_ref<TaskState>(task->state).store(state);
    } else {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (Task* t = Head().next; t; t = t->next)
            if (t->job) std::atomic_ref<TaskState>(t->state).store(state);
    }
    return SendHostEvent(HostEvent::TaskStateChanged, static_cast<intptr_t>(state));
}

// A failed exchange reloads now, so a stop stored by another thread in between is seen by the next
// check and is not overwritten. States from Stopping upwards count as ended.
bool StoreTaskEncodingUnlessEnded(Task* task) {
    std::atomic_ref<TaskState> state(task->state);
    TaskState now = state.load();
    do {
        if (now >= TaskState::Stopping) return false;
    } while (!state.compare_exchange_weak(now, TaskState::Encoding));
    return true;
}

bool SetTaskEncodingUnlessEnded(Task* task) {
    if (!StoreTaskEncodingUnlessEnded(task)) return false;
    SendHostEvent(HostEvent::TaskStateChanged, static_cast<intptr_t>(TaskState::Encoding));
    return true;
}

void HoldTask(Task* task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    int slot = SlotOf(task);
    if (slot >= 0) ++g_holds[slot];
}

void ReleaseTask(Task* task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ReleaseLocked(task);
}

// Collecting and holding happen under one lock, so no task can be freed between being found and
// being held.
QueueSnapshot::QueueSnapshot() {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Task* t = Head().next; t; t = t->next) {
        int slot = SlotOf(t);
        if (slot < 0) continue;
        ++g_holds[slot];
        tasks_.push_back(t);
    }
}

QueueSnapshot::~QueueSnapshot() {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Task* t : tasks_) ReleaseLocked(t);
}

int Task::Unlink() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return UnlinkLocked(this);
}

// Works for unqueued tasks too, as the result of the unlink is ignored. A second call while the
// first still waits for a release does nothing.
void Task::Free() {
    std::lock_guard<std::mutex> lock(g_mutex);
    int slot = SlotOf(this);
    if (slot < 0 || g_freeWhenReleased[slot]) return;
    UnlinkLocked(this);
    ReleaseSlotLocked(this, slot);
}

// AllocTask locks g_mutex itself and the mutex is not recursive, so the lock is taken only after
// it returns.
Task* Task::Clone(const char* sourcePath) const {
    Task* clone = AllocTask(sourcePath ? sourcePath : source.get());
    if (!clone) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // The copy below overwrites the whole record, so the clone's own path is set aside and put
    // back. The link and job are cleared, leaving the clone unqueued and without a job.
    OwnedText cloneSource = std::move(clone->source);
    *clone = *this;
    clone->source = std::move(cloneSource);
    clone->next = nullptr;
    clone->job = nullptr;
    clone->flags |= TaskInUse;
    return clone;
}

// Held tasks are emptied as well and their holds dropped; a later ReleaseTask on such a pointer
// finds no allocated slot and does nothing.
void ResetTaskTable(EngineState& state) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Task& slot : state.tasks) slot = Task{};
    state.queueHead = Task{};
    state.taskCount = 0;
    g_holds.fill(0);
    g_freeWhenReleased.fill(false);
}
