#include "core/engine/engine.h"

#include "core/host/core_strings.h"
#include "core/host/damaged_files.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/output/leftover_files.h"
#include "core/host/logger.h"
#include "core/engine/machine_id.h"
#include "core/job/muxer_table.h"
#include "core/run/option_services.h"
#include "core/prefs/pref_access.h"
#include "core/engine/source_hooks.h"
#include "core/tasks/task_queue.h"
#include "core/engine/web_server_link.h"
#include "kzcommon/diagnostics.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "platform/cpu_clock.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// How long shutdown waits for the queue workers to notice the stop.
constexpr int kWorkerStopTimeoutMs = 10000;
constexpr int kStopRepeatMs = 500;

int32_t ProcessorCount() {
    const char* env = std::getenv("NUMBER_OF_PROCESSORS");
    if (env && *env) return ParseLeadingInt(env);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int32_t>(online) : 0;
}

// The core's texts from "lang.xml" in the current folder, which the shell makes
// the program folder. A missing file leaves the table empty.
int LoadCoreLanguage() {
    if (!FileExist("lang.xml")) return 0;
    char languages[512];
    if (CoreStrings().Load("lang.xml", "kzcore", GetPrefInt("overall.ui.language"), languages, sizeof languages) != 0)
        return -1;
    SetPrefDefault("overall.presets.languages", languages);
    return 0;
}

void DetachHost() {
    SetDiagnosticSink(nullptr);
    SetEngineHost(nullptr);
}

// Undoes what InitEngine had done when it fails.
int FailInit(int result, const char* reason) {
    TheEngineState().lastError = reason;
    DestroyMuxerTable();
    CoreStrings().Destroy();
    CloseLogFile();
    FreeAdapterInfo();
    DetachHost();
    return result;
}

}  // namespace

int InitEngine(EngineHost* host, const char* definitionFile) {
    if (!host) return -1;
    SetEngineHost(host);
    if (!host->callback) host->callback = ConsoleHostCallback;
    RouteDiagnosticsToLog();
    LoadAdapterInfo();
    host->processorCount = ProcessorCount();
    InitEngineState(TheEngineState());
    if (definitionFile && LoadCoreDefinitions(false, definitionFile, 0, "prefs") != 0)
        return FailInit(EngineDefinitionsFailed, "Preference definitions cannot be loaded.");
    // Opened once the definitions are in, so that the logging keys exist.
    if (GetPrefInt("overall.generic.logging")) OpenLogFile(GetPrefString("overall.generic.logfile"));
    // Runs of processes that are gone (killed, crashed) never clean up after themselves.
    if (const int removed = RemoveLeftoversOfEndedRuns(GetPrefString("overall.task.tempdir")); removed > 0) {
        Logger logger;
        logger.LogFormat("Removed %d files left by ended runs", static_cast<long long>(removed));
    }
    // Its figure is not used here: only the baseline counts, and taking it needs no 100 ms measurement.
    ResetCpuClockBaseline();
    host->taskMode = GetPrefInt("overall.task.mode");
    if (CreateMuxerTable() != 0) return FailInit(EngineMuxerFailed, "Error initializing muxer");
    if (LoadCoreLanguage() != 0) return FailInit(EngineLanguageFailed, "Language data cannot be loaded.");
    // Value files read before the engine had a host may have been damaged.
    TellDamagedFiles();
    // Before the web server, whose requests can start tasks.
    host->jobMutex = std::make_unique<std::timed_mutex>();
    if (GetPrefInt("overall.httpd.enabled")) {
        if (StartHttpServer() != 0)
            SendHostEvent(HostEvent::ErrorMessage, HostArg(CoreStrings().GetString("httpd_error")));
        else
            LoadWebExtensions(*host);
    }
    Logger logger;
    logger.LogMessage("inited");
    return EngineStarted;
}

bool StopQueueWorkers(EngineHost& host, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto nextStop = Clock::now();
    while (host.runningWorkers > 0) {
        auto now = Clock::now();
        if (now >= deadline) return false;
        // Again and again: a worker between two tasks gives the next one a job afterwards.
        if (now >= nextStop) {
            SetTaskState(nullptr, TaskState::Stopping);
            nextStop = now + std::chrono::milliseconds(kStopRepeatMs);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ShutdownEngine(EngineHost* host) {
    if (!host) return;
    bool workersEnded = StopQueueWorkers(*host, kWorkerStopTimeoutMs);
    FreeAdapterInfo();
    StopPreview();
    StopHttpServer(*host);
    if (!workersEnded) {
        // Their jobs still use the plug-ins, multiplexers, preferences and texts.
        Logger logger;
        logger.LogMessage("workers_still_running");
        CloseLogFile();
        DetachHost();
        return;
    }
    const SourceHooks& sources = GetSourceHooks();
    if (sources.freeWinampPlugins) sources.freeWinampPlugins();
    if (sources.closeDiscAccess) sources.closeDiscAccess();
    DestroyMuxerTable();
    host->jobMutex.reset();
    ThePrefs().Clear();
    CloseLogFile();
    CoreStrings().Destroy();
    Task& head = TheEngineState().queueHead;
    head.audioStreams.clear();
    head.videoStreams.clear();
    DetachHost();
}

int ScanPlugins(EngineHost* host) {
    if (!host) return 0;
    Logger logger;
    logger.LogMessage("SCAN_PLUGINS");
    const SourceHooks& sources = GetSourceHooks();
    if (sources.openDiscAccess) sources.openDiscAccess();
    if (sources.loadWinampPlugins)
        sources.loadWinampPlugins(GetPrefString("audiosrc.winamp.dir"),
                                  GetPrefString("audiosrc.winamp.disabledInPlugins"),
                                  GetPrefString("audiosrc.winamp.enabledDspPlugins"), host->mainWindow);
    host->cpu.Query();
    if (host->processorCount == 0) host->processorCount = host->cpu.logicalCount;
    host->cpu.clockMHz = static_cast<int32_t>(MeasureCpuClock(0));
    return 0;
}
