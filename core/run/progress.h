// How far the running tasks and the queue run are, how fast they go, what
// their outputs will weigh and how busy the machine is: figures for the
// windows and the web server, read on their threads while the workers run.
//
// A task's job is reached as core/job/running_job.h says.
#pragma once

#include "core/job/running_job.h"

#include <cstdint>
#include <functional>
#include <string>

struct Task;
struct TranscodeJob;

enum ProgressKind : int {
    ProgressAudio = 1,
    ProgressVideo = 2,
};

enum ResourceKind : int {
    ResourceTotalCpu = 0,
    ResourceDecoderCpu = 1,
    ResourceEncoderCpu = 2,
    ResourceCpuClock = 3,
    ResourceMemoryUsed = 4,
    ResourceMemoryFree = 5,
};

// Counts a finished task as done in the run's figures (its progress 100 %,
// the done count raised) and makes it Done in one step for the readers of
// the queue progress, then tells the host of the state.
void CountTaskDone(Task* task);

// The percent of the queue run, counted from the task (from the first task
// with a job for null; with none running, from the first task not yet
// finished): finished tasks whole, the running one by its progress and passes.
float GetQueueProgress(Task* task);
// The task's current percent (for null the first task with a job), stored
// in the task when above 0; detailed also updates its rates, bitrates,
// estimated size and the run's throughput and remaining time. 0 when nothing
// could be computed.
float UpdateTaskStats(Task* task, bool detailed);
// A ResourceKind figure: processor use in percent (total, the running
// decoders', the running encoders': -1 when no tool could be measured), the
// processor clock in MHz, the memory of the program and its tools and the
// free physical memory in MB.
float GetResourceUsage(int kind);
