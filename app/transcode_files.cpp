// velq_transcode: transcodes the files it is given with the program's default
// settings, without the window. It starts up and runs its queue as the
// program does, then says where each output went.
#include "app/program_factories.h"
#include "core/engine/engine.h"
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/engine/program_start.h"
#include "core/run/queue_loop.h"
#include "core/run/queue_run.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitStartFailed = 1;

std::string AbsolutePath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

// The unattended settings, then the command line's; false after saying which one cannot be set.
bool ApplySettings(const std::vector<std::string>& settings) {
    // An earlier output is renamed, never overwritten.
    SetPrefInt("overall.task.overwrite", 2);
    // Nothing here needs the web interface.
    SetPrefInt("overall.httpd.enabled", 0);
    for (const std::string& setting : settings) {
        const size_t equals = setting.find('=');
        if (equals == std::string::npos ||
            !ThePrefs().SetFromText(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1)) {
            std::fprintf(stderr, "velq_transcode: cannot set %s\n", setting.c_str());
            return false;
        }
    }
    return true;
}

// The files queued; those that cannot be are told and left out.
int QueueFiles(const std::vector<std::string>& files) {
    int queued = 0;
    for (const std::string& path : files) {
        Task* task = AllocTask(path.c_str());
        if (task && AppendTask(task) >= 0) {
            ++queued;
            continue;
        }
        if (task) task->Free();
        std::printf("%s: cannot be queued\n", path.c_str());
    }
    return queued;
}

// Runs the queue through the program's queue run and waits for its end: what the last worker's RunQueue answered.
int32_t RunTheQueue() {
    int32_t result = QueueRunCancelled;
    QueueRun run;
    run.readyTasks = CountReadyTasks();
    run.onEnd = [&result](int32_t answer) { result = answer; };
    if (StartQueueRun(run) != 0) return result;
    WaitQueueRun(-1);
    return result;
}

// What became of each queued task; the number that did not finish.
int TellOutcomes() {
    QueueSnapshot queue;
    int unfinished = 0;
    for (Task* task : queue.tasks()) {
        if (task->state == TaskState::Done) {
            std::printf("%s -> %s\n", task->source.str(), task->destFile.str());
            continue;
        }
        ++unfinished;
        std::printf("%s: failed (%s, error %d)\n", task->source.str(), TaskStateName(task->state),
                    static_cast<int>(task->error));
    }
    return unfinished;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--set KEY=VALUE]... FILE...\n", argv[0]);
        return kExitUsage;
    }
    std::vector<std::string> files, settings;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--set" && i + 1 < argc) settings.emplace_back(argv[++i]);
        else files.push_back(AbsolutePath(argv[i]));
    }
    InstallProgramFactories();
    EngineHost host;
    host.callback = ConsoleHostCallback;
    ProgramStart start;
    start.beforeEngine = [&settings] { return ApplySettings(settings); };
    if (const int result = StartProgram(host, start); result != ProgramStarted) {
        if (result == ProgramStepRefused) return kExitUsage;
        std::fprintf(stderr, "velq_transcode: %s\n", ProgramStartFailure(result));
        return kExitStartFailed;
    }
    const int queued = QueueFiles(files);
    int exitCode = queued < static_cast<int>(files.size()) ? kExitRunFailed : 0;
    if (queued > 0) {
        const int32_t result = RunTheQueue();
        // A task that ended otherwise than done (stopped, skipped) was not transcoded either.
        const int unfinished = TellOutcomes();
        if (QueueRunExitCode(result, host.stats) != 0 || unfinished > 0) exitCode = kExitRunFailed;
    }
    ClearQueue();
    ShutdownEngine(&host);
    return exitCode;
}
