// EngineState: the core's own global state, one static instance.
#pragma once

#include "core/tasks/task.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

constexpr int kTaskSlots = 108;

struct EngineState {
    bool quiet = false;  // "overall.ui.quiet", copied by the task run
    // The display's resolution; 0 until the shell, which knows the display, sets it.
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t overwriteAnswer = 0;  // the remembered answer to the overwrite question, 0 for none
    int32_t splitMode = 0;
    int32_t splitLength = 0;   // ms
    int32_t splitSegment = 0;  // the current segment while splitting
    // Characters all sources of the queue run share up to a separator, for
    // output names that repeat the sources' sub-folders; 0 for none.
    int32_t commonSourceLength = 0;
    std::string lastError;     // why InitEngine failed
    // Precedes the first task. Its stream descriptions are the defaults where no task is given.
    Task queueHead;
    int32_t taskCount = 0;                       // slots in use
    std::atomic<Task*> currentRunTask{nullptr};  // the task the first queue worker runs
    std::array<Task, kTaskSlots> tasks;
    std::mutex scanMutex;  // serialises ScanTask
};

EngineState& TheEngineState();
// Resets the state: empty queue and table, the head's default streams.
void InitEngineState(EngineState& state);
