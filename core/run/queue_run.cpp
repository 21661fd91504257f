/*
 * Runs the queue loop on one or two threads and lets the starting thread wait for them.
 * StartQueueRun fills the worker slots and the host's counts, each thread marks its own slot ended
 * as its last act, and WaitQueueRun joins the threads once all the marks are set. A new run can
 * start only after such a wait has returned 1.
 */
#include "core/run/queue_run.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/run/queue_loop.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kMaxWorkers = 2;
constexpr int kWorkerStartGapMs = 100;
constexpr int kPlainWaitStepMs = 10;

struct Worker {
    std::thread thread;
    std::atomic<bool> ended{false};
};

Worker g_workers[kMaxWorkers];
int g_startedWorkers = 0;  // the starting thread's only

// done() is tested before the deadline, so a timeout of 0 is a single poll. A negative timeout
// never reaches the deadline test.
bool PlainWait(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (!done()) {
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPlainWaitStepMs));
    }
    return true;
}

void WorkerThread(int index, const std::function<void(int32_t)>& onEnd) {
    const int32_t result = RunQueue(index);
    // Only the last worker to leave the loop ends the run.
    if (--GetEngineHost().runningWorkers == 0 && onEnd) onEnd(result);
    // Set after onEnd has returned, so WaitQueueRun cannot answer 1 while the callback is still
    // running.
    g_workers[index].ended = true;
}

}  // namespace

int RunExitCode(const RunStats& stats) { return stats.errorFiles > 0 ? kExitRunFailed : 0; }

int QueueRunExitCode(int32_t result, const RunStats& stats) {
    return result == QueueRunCompleted ? RunExitCode(stats) : kExitRunFailed;
}

// With 5 ready tasks, a setting of 4 gives 2 workers and a setting of 0 gives 1.
int QueueWorkerCount(int parallelize, int readyTasks, bool streaming) {
    if (streaming) return 1;
    int count = std::min(std::min(parallelize, kMaxWorkers), readyTasks);
    return count > 0 ? count : 1;
}

int CountReadyTasks() {
    const bool benchmark = GetEngineHost().taskMode == static_cast<int32_t>(TaskMode::Benchmark);
    QueueSnapshot queue;
    int ready = 0;
    for (Task* task : queue.tasks()) {
        if (benchmark) task->state = TaskState::Ready;
        if (task->state != TaskState::Done && !(task->flags & TaskSkip)) ++ready;
    }
    return ready;
}

int WaitQueueRun(int milliseconds, QueueRunWait wait) {
    if (g_startedWorkers == 0) return -1;
    auto allEnded = [] {
        for (int i = 0; i < g_startedWorkers; ++i)
            if (!g_workers[i].ended) return false;
        return true;
    };
    // A timeout leaves the slots and counts untouched, so the wait can simply be repeated.
    if (!(wait ? wait : PlainWait)(allEnded, milliseconds)) return 0;
    for (int i = 0; i < g_startedWorkers; ++i) {
        g_workers[i].thread.join();
        g_workers[i].ended = false;
    }
    g_startedWorkers = 0;
    GetEngineHost().parallelWorkers = 0;
    return 1;
}

int StartQueueRun(const QueueRun& run) {
    // Holds even if the threads have finished: assigning to a std::thread that is not yet joined
    // would terminate the program.
    if (g_startedWorkers != 0) return -1;
    EngineHost& host = GetEngineHost();
    // Counts done and skipped tasks too, unlike readyTasks.
    host.stats.tasksInRun = static_cast<int32_t>(QueueSnapshot().tasks().size());
    const bool streaming = host.taskMode == static_cast<int32_t>(TaskMode::Streaming);
    const int workers = QueueWorkerCount(GetPrefInt("overall.task.parallelize"), run.readyTasks, streaming);
    // Before any starts: encoders divide their threads by it, and the queue
    // loop counts its ended workers against it.
    host.parallelWorkers = workers;
    // Counted in before any starts, so a first worker that finishes quickly
    // does not take itself for the last one.
    host.runningWorkers += workers;
    const QueueRunWait wait = run.wait ? run.wait : PlainWait;
    for (int i = 0; i < workers; ++i) {
        g_workers[i].ended = false;
        // The thread gets its own copy of onEnd, so run need not outlive this call.
        g_workers[i].thread = std::thread(WorkerThread, i, run.onEnd);
        g_startedWorkers = i + 1;
        // The condition is never true, so PlainWait lasts the full gap, after the last worker as
        // well: two workers take about 200 ms to start.
        wait([] { return false; }, kWorkerStartGapMs);
    }
    return 0;
}
