// The queue loop that each queue worker thread runs: it takes the queued
// tasks one by one, runs each by the task mode, keeps the run's figures,
// relocates finished files, reports every task to the host and, on the last
// worker to end, reports the whole run.
#pragma once

#include <cstdint>

// What RunQueue answers, and what the shell tells apart.
enum QueueRunResult : int32_t {
    QueueRunCancelled = -1,  // QueueRunStarting was answered with 2
    QueueRunCompleted = 0,   // every task done or skipped
    QueueRunStopped = 6,     // a task was stopped
    QueueRunFailed = 9,      // a task of the run failed, or a join check did
};

// Runs the queue on the calling thread as worker 0 (the first, which
// prepares the run) or 1. Each task is taken by exactly one worker.
int32_t RunQueue(int worker);
