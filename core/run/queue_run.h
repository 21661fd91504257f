// Starting a run of the queue: one or two worker threads that each run the
// queue loop, waiting for them, and the exit code a run ends a program with.
// Every program runs its queue through here. Start and wait are called from
// one thread (in the program with a window, the window's thread); a run is
// stopped with StopQueueWorkers (core/engine/engine.h) and then waited for.
#pragma once

#include <cstdint>
#include <functional>

struct RunStats;

constexpr int kExitRunFailed = 1;  // a task of the run failed, or the run asked for did not start

// The exit code that ends the program after a queue run: 0 when no task of the run failed.
int RunExitCode(const RunStats& stats);
// The same for a run whose last worker's RunQueue answered result: a failed
// run (a join check fails without a task counted) and one that was stopped or
// cancelled before its end are not successes either.
int QueueRunExitCode(int32_t result, const RunStats& stats);

// How many workers a run starts: "overall.task.parallelize" (at most 2), no
// more than there are ready tasks, at least 1; one in streaming mode.
int QueueWorkerCount(int parallelize, int readyTasks, bool streaming);
// The tasks a run will take: neither done nor marked to skip. In benchmark
// mode every task runs again, so each is set Ready first.
int CountReadyTasks();

// How the starting or waiting thread passes the time: it returns once done()
// answers true (true) or timeoutMs have passed (false; negative: no limit).
// The window's thread keeps its call queue moving meanwhile, because the
// workers' events wait for it.
using QueueRunWait = bool (*)(const std::function<bool()>& done, int timeoutMs);

struct QueueRun {
    // The ready tasks as counted before the run (CountReadyTasks); they bound the workers.
    int readyTasks = 0;
    // On the thread of the last worker to leave the queue loop, with what its
    // RunQueue answered, before the run counts as ended.
    std::function<void(int32_t result)> onEnd;
    // Null: a plain sleep.
    QueueRunWait wait = nullptr;
};

// Records the queue's size as the run's task count, sets the host's
// parallelWorkers to QueueWorkerCount("overall.task.parallelize", the ready
// tasks, the streaming task mode) and counts those workers into its
// runningWorkers before any starts, then starts them 100 ms apart. 0 when
// started; -1 when the workers of an earlier run have not been waited for.
int StartQueueRun(const QueueRun& run);
// 1 when every worker of the run has ended (they are then joined and
// forgotten, and parallelWorkers is 0), 0 when some still run after the
// wait, -1 when none was started.
int WaitQueueRun(int milliseconds, QueueRunWait wait = nullptr);
