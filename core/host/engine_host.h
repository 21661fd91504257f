// EngineHost: the record through which the shell hosts the core. The shell
// owns and fills it and hands it to InitEngine; from then on every host event
// goes to its callback. Fields that several threads write are atomic.
#pragma once

#include "core/host/host_event.h"
#include "platform/cpu_info.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct ExtensionEntry;

enum class TaskMode : int32_t {
    Normal = 0,
    Benchmark = 1,
    DemuxOnly = 2,
    Split = 3,
    RenameOrCopy = 4,
    Streaming = 5,
};

// The figures of one queue run, cleared when a run starts. The web server
// reports them as "beat", "remainTime", "elapsedTime", ...
struct RunStats {
    int64_t startTime = 0;      // ms of GetTime
    int32_t taskElapsed = 0;    // ms of the current task ("elapsedTime")
    int32_t remainingTime = 0;  // s ("remainTime")
    int32_t decodedMB = 0;
    uint32_t encodedKB = 0;
    int32_t throughput = 0;  // KB/s
    int32_t processedFiles = 0;
    int32_t outputFiles = 0;
    int32_t skippedFiles = 0;
    int32_t errorFiles = 0;
    int32_t durationCount = 0;   // ms of media processed
    int32_t summedTaskTime = 0;  // ms
    int32_t totalElapsed = 0;    // ms ("totalElapsedTime")
    float summedSpeed = 0.0f;    // summed encoding speeds
    int32_t beat = 0;            // heartbeat
    int32_t tasksInRun = 0;      // task-list rows when the run started
    int32_t ticks = 0;           // raised by the GUI every 250 ms
};

struct EngineHost {
    std::atomic<HostCallback> callback{nullptr};
    int32_t taskMode = 0;  // TaskMode, copied from "overall.task.mode"
    // Queue workers inside RunQueue; the shell raises it before and lowers it after each call.
    std::atomic<int32_t> runningWorkers{0};
    int32_t parallelWorkers = 0;  // workers of the current run; encoders divide their threads by it
    int32_t runningTasks = 0;
    int32_t parallelTranscodes = 0;
    RunStats stats;

    // System information. cpu.clockMHz is the clock measured at start-up.
    CpuInfo cpu;
    int32_t processorCount = 0;
    int32_t audioEncoderCount = 0;

    ExtensionEntry* extensions = nullptr;  // loaded once the main HTTP server runs
    int32_t httpPort = 0;                  // the port bound, 0 while no server runs
    std::string httpDocumentRoot;
    std::atomic<int32_t> streamingClients{0};
    std::atomic<int64_t> bytesStreamed{0};

    std::atomic<void*> mainWindow{nullptr};  // parent of plug-in dialogs
    std::atomic<float> encodingSpeed{0.0f};  // realtime factor limit, 0 for none
    int32_t autoStartDelay = 0;              // nonzero while the automatic task mode counts down
    // Serialises the preparation and finishing of tasks; made by InitEngine.
    std::unique_ptr<std::timed_mutex> jobMutex;
    int32_t buildNumber = 0;
};

// The host record events go to: the one InitEngine keeps, else a built-in
// record (whose callback SetHostCallback sets). Null restores the built-in one.
void SetEngineHost(EngineHost* host);
EngineHost& GetEngineHost();
