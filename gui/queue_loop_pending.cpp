// A plain queue loop for run control while the core's own is not yet in the
// program: each worker runs the next ready task to its end, in queue order.
#include "core/engine_host.h"
#include "core/host_event.h"
#include "core/task_queue.h"
#include "core/task_run.h"
#include "core/task_scan.h"

#include <mutex>
#include <vector>

int RunQueue(int workerIndex);
float GetQueueProgress(Task* task);
float UpdateTaskStats(Task* task, bool detailed);

namespace {

// Makes finding and marking a task one step, so two workers cannot take the same one.
std::mutex g_pickMutex;

// The visited mark stays for the rest of the run, so a task is not picked twice even if its state
// returns to Ready. The hold taken here is given back by ReleaseTask in RunQueue.
Task* TakeNextTask() {
    std::lock_guard<std::mutex> lock(g_pickMutex);
    QueueSnapshot queue;
    for (Task* task : queue.tasks()) {
        if (task->state != TaskState::Ready || (task->flags & (TaskSkip | TaskVisited))) continue;
        task->flags |= TaskVisited;
        HoldTask(task);
        return task;
    }
    return nullptr;
}

}  // namespace

int RunQueue(int workerIndex) {
    EngineHost& host = GetEngineHost();
    // Worker 0 prepares the run: it clears the old visited marks and zeroes the counters except
    // tasksInRun. An answer of 2 to the starting event ends this worker with -1 before it takes a
    // task.
    if (workerIndex == 0) {
        QueueSnapshot queue;
        for (Task* task : queue.tasks()) task->flags &= ~TaskVisited;
        host.stats = RunStats{.tasksInRun = host.stats.tasksInRun};
        if (SendHostEvent(HostEvent::QueueRunStarting) == 2) return -1;
    }
    int result = 0;
    while (Task* task = TakeNextTask()) {
        // Read once, so both events of a task carry the same position even if the queue changes
        // meanwhile.
        const int position = GetTaskIndex(task);
        SendHostEvent(HostEvent::TaskStarted, HostArg(task), position);
        task->state = TaskState::Encoding;
        ScanTask(task, false);
        const auto state = static_cast<TaskState>(TranscodeTask(task));
        ++host.stats.processedFiles;
        if (state == TaskState::Encoding || state == TaskState::Finishing) {
            task->state = TaskState::Done;
            // A stopped task goes back to Ready and counts as processed, but neither as output nor
            // as error. The result 6 ends the loop only after the finished event and the release.
            ++host.stats.outputFiles;
        } else if (state == TaskState::Stopping) {
            task->state = TaskState::Ready;
            result = 6;
        } else {
            task->state = TaskState::Error;
            ++host.stats.errorFiles;
        }
        SendHostEvent(HostEvent::TaskFinished, HostArg(task), position);
        ReleaseTask(task);
        if (result == 6) break;
    }
    if (host.runningWorkers == 1) SendHostEvent(HostEvent::QueueRunFinished);
    return result;
}

// Averages over the whole queue, with ended tasks as 100 whatever their outcome. Four tasks, two
// done, one running at 50 and one waiting, give 250 / 4 = 62.5.
float GetQueueProgress(Task* task) {
    QueueSnapshot queue;
    const std::vector<Task*>& tasks = queue.tasks();
    if (!task || tasks.empty()) return 0.0f;
    float done = 0.0f;
    for (Task* each : tasks) {
        if (each->state == TaskState::Done || each->state == TaskState::Skipped || each->state == TaskState::Error)
            done += 100.0f;
        else if (each->job)
            done += each->progress;
    }
    return done / static_cast<float>(tasks.size());
}

float UpdateTaskStats(Task* task, bool) { return task && task->job ? task->progress : 0.0f; }
