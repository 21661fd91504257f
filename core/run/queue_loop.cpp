#include "core/run/queue_loop.h"

#include "core/host/core_strings.h"
#include "core/run/demux_link.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/host/host_event.h"
#include "core/job/job_format_ids.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/run/progress.h"
#include "core/output/relocation.h"
#include "core/output/source_folder.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/run/task_run.h"
#include "core/job/task_scan.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kResultDone = static_cast<int32_t>(TaskState::Encoding);
constexpr int32_t kResultAlreadyDone = static_cast<int32_t>(TaskState::Done);
constexpr int32_t kResultStopped = static_cast<int32_t>(TaskState::Stopping);
constexpr int32_t kResultSkipped = static_cast<int32_t>(TaskState::Skipping);
constexpr int32_t kResultFinished = static_cast<int32_t>(TaskState::Finishing);
constexpr int32_t kResultFailed = static_cast<int32_t>(TaskState::Error);
constexpr int kWorkerStaggerMs = 500;
constexpr int kStopWaitSteps = 10;
constexpr int kStopWaitStepMs = 100;

// What the workers of one run share besides the engine's figures.
struct RunShared {
    std::mutex mutex;
    bool preparing = false;  // worker 0 is preparing the run
    bool cancelled = false;
    bool stopped = false;  // a worker ended the run by a stop
    bool failed = false;   // a join check failed
    int32_t workersEnded = 0;
    std::thread relocation;  // one at a time
    std::mutex relocationMutex;
};

RunShared& Shared() {
    static RunShared shared;
    return shared;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

const char* Text(const char* key) { return CoreStrings().GetString(key, 0, key); }

void ShowInfo(const std::string& text) { SendHostEvent(HostEvent::InfoMessage, HostArg(text.c_str())); }

void ShowStatus(const char* key) { SendHostEvent(HostEvent::StatusText, HostArg(key)); }

// The run's figures are raised by both workers.
void Raise(int32_t& figure, int32_t by = 1) { std::atomic_ref<int32_t>(figure).fetch_add(by); }

// A task's size counted in whole MB, at least 1.
int32_t SizeMB(const Task& task) { return std::max(task.size / 1024, 1); }

bool LoopingMode(int32_t mode) {
    return mode == static_cast<int32_t>(TaskMode::Benchmark) || mode == static_cast<int32_t>(TaskMode::Streaming);
}

void WaitForRelocation() {
    RunShared& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.relocationMutex);
    // A relocation left running could leave a half-moved file behind: it is always waited for.
    if (shared.relocation.joinable()) shared.relocation.join();
}

void StartRelocation(Task* task) {
    RunShared& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.relocationMutex);
    if (shared.relocation.joinable()) shared.relocation.join();
    shared.relocation = StartRelocationThread(task);
}

bool RelocationRunning() {
    RunShared& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.relocationMutex);
    return shared.relocation.joinable();
}

// The first queued task no worker has taken yet, marked taken and held; null
// when none is left. The rest of its join group is taken with it: the group runs as one.
Task* TakeNextTask() {
    QueueSnapshot queue;
    const std::vector<Task*>& tasks = queue.tasks();
    for (size_t i = 0; i < tasks.size(); ++i) {
        Task* task = tasks[i];
        const uint32_t before = std::atomic_ref<uint32_t>(task->flags).fetch_or(TaskVisited);
        if (before & TaskVisited) continue;
        for (size_t j = i + 1; task->group != 0 && j < tasks.size() && tasks[j]->group == task->group; ++j)
            std::atomic_ref<uint32_t>(tasks[j]->flags).fetch_or(TaskVisited);
        HoldTask(task);
        return task;
    }
    return nullptr;
}

// Whether the test phase runs for the task in this run.
bool WantsTestPhase(const Task& task) {
    switch (GetPrefInt("overall.task.testPhase")) {
        case 0: return false;
        case 1:
            return GetPrefInt("overall.video.mode") < 2 && GetPrefInt("overall.video.enabled") &&
                   !GetPrefInt("overall.video.copy") && FileExist(task.source.str());
        default: return true;
    }
}

class QueueWorker {
public:
    explicit QueueWorker(int worker) : worker_(worker), host_(GetEngineHost()) {}
    int32_t Run();

private:
    bool Start();
    // The task's runs; false when the run of the queue is to end.
    bool HandleTask(Task* task);
    // One run of the task (of n in the looping modes); false when no further run follows.
    bool RunOnce(Task* task, int index, bool last);
    // The test-phase run; false when the task is finished as it stands.
    bool RunTestPhase(Task* task);
    int32_t RunByMode(Task* task);
    void CountFinished(Task* task);
    void SetStateByResult(Task* task);
    void TakeOverJoinGroup(Task* task);
    bool IsLastWorker();
    int32_t End();
    int32_t Verdict() const;

    const int worker_;
    EngineHost& host_;
    int32_t mode_ = 0;
    int32_t result_ = kResultDone;
    Logger log_{"Queue"};
};

bool QueueWorker::Start() {
    mode_ = GetPrefInt("overall.task.mode");
    host_.taskMode = mode_;
    RunShared& shared = Shared();
    if (worker_ == 0) {
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.preparing = true;
            shared.cancelled = shared.stopped = shared.failed = false;
            shared.workersEnded = 0;
        }
        {
            QueueSnapshot queue;
            for (Task* task : queue.tasks()) std::atomic_ref<uint32_t>(task->flags).fetch_and(~uint32_t{TaskVisited});
        }
        const RunStats cleared;
        const int32_t tasksInRun = host_.stats.tasksInRun;
        host_.stats = cleared;
        host_.stats.tasksInRun = tasksInRun;
        EngineState& state = TheEngineState();
        state.overwriteAnswer = 0;
        state.commonSourceLength = 0;
        const bool cancel = SendHostEvent(HostEvent::QueueRunStarting) == kAnswerCancel;
        if (cancel) {
            SetTaskState(nullptr, TaskState::Ready);
        } else if (GetPrefInt("overall.automation.dupDir")) {
            std::vector<std::string> files;
            QueueSnapshot queue;
            for (Task* task : queue.tasks()) files.emplace_back(task->source.str());
            state.commonSourceLength = CommonSourceLength(files);
        }
        host_.stats.startTime = GetTime();
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.preparing = false;
        shared.cancelled = cancel;
        if (cancel) return false;
    }
    SleepMs(worker_ * kWorkerStaggerMs);
    // A later worker goes on only once the first has prepared the run, and not when it was cancelled.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            if (!shared.preparing) return !shared.cancelled;
        }
        SleepMs(kStopWaitStepMs);
    }
}

int32_t QueueWorker::RunByMode(Task* task) {
    if (mode_ == static_cast<int32_t>(TaskMode::DemuxOnly)) return RunDemuxTask(task) == 0 ? kResultDone : kResultFailed;
    if (mode_ == static_cast<int32_t>(TaskMode::RenameOrCopy))
        return task->RenameOrCopy() == 0 ? kResultDone : kResultFailed;
    return TranscodeTask(task);
}

bool QueueWorker::RunTestPhase(Task* task) {
    // The test runs the task as the real run does, which needs its streams known.
    ScanTask(task, false);
    ShowStatus("test_phase");
    task->testPhase = 1;
    const int32_t tested = TranscodeTask(task);
    task->testPhase = 0;
    if (tested != kResultFailed) return true;
    if (task->error == TaskError::None && SendHostEvent(HostEvent::AskYesNo, HostArg(Text("test_failure"))) != 0) {
        // The user lets the task through: it keeps its Error state.
        result_ = kResultFailed;
        return true;
    }
    // The task ends as the test left it, and counts as failed.
    result_ = kResultFailed;
    Raise(host_.stats.errorFiles);
    return false;
}

void QueueWorker::CountFinished(Task* task) {
    task->progress = 100.0f;
    RunStats& stats = host_.stats;
    const bool failed = result_ == kResultFailed;
    if (mode_ == static_cast<int32_t>(TaskMode::Benchmark)) {
        if (failed) return;
        Raise(stats.decodedMB, SizeMB(*task));
        CountTaskDone(task);
    } else if (mode_ == static_cast<int32_t>(TaskMode::DemuxOnly) ||
               mode_ == static_cast<int32_t>(TaskMode::RenameOrCopy)) {
        // A failed extraction or move is a failure, not a task done.
        if (failed) return;
        CountTaskDone(task);
    } else if (mode_ != static_cast<int32_t>(TaskMode::Streaming) &&
               (result_ == kResultDone || result_ == kResultFinished)) {
        Raise(stats.decodedMB, SizeMB(*task));
        CountTaskDone(task);
    }
}

void QueueWorker::SetStateByResult(Task* task) {
    RunStats& stats = host_.stats;
    switch (result_) {
        case kResultStopped:
            Raise(stats.skippedFiles);
            SetTaskState(task, task->error != TaskError::None ? TaskState::Error : TaskState::Ready);
            break;
        case kResultSkipped:
            Raise(stats.skippedFiles);
            SetTaskState(task, TaskState::Skipped);
            break;
        case kResultFinished: SetTaskState(task, TaskState::Done); break;
        case kResultFailed:
            Raise(stats.errorFiles);
            // A task let through after a failed test keeps its Error state.
            if (task->state != TaskState::Error) SetTaskState(task, TaskState::Error);
            break;
        default: break;
    }
}

bool QueueWorker::RunOnce(Task* task, int index, bool last) {
    if (task->state == TaskState::Done && !LoopingMode(mode_)) {
        result_ = kResultAlreadyDone;
        return false;
    }
    if (task->flags & TaskSkip) {
        SendHostEvent(HostEvent::TaskStarted, 0, index);
        SendHostEvent(HostEvent::TaskFinished, 0, index);
        Raise(host_.stats.skippedFiles);
        return false;
    }
    // Each run of a task starts from nothing.
    task->progress = 0.0f;
    SetTaskState(task, TaskState::Encoding);
    result_ = kResultDone;
    if (mode_ == static_cast<int32_t>(TaskMode::Normal) && WantsTestPhase(*task) && !RunTestPhase(task)) return false;
    SetTaskState(task, TaskState::Encoding);
    ScanTask(task, false);
    // The preferences stay as the host switches them for this task until its job has read them.
    BeginTaskStartHold();
    SendHostEvent(HostEvent::TaskStarted, HostArg(task), index);
    if (task->state != TaskState::Encoding) {
        EndTaskStartHold();
        // Stopped or skipped as it was announced: it ends as such a run ends, not left Stopping.
        if (task->state == TaskState::Stopping || task->state == TaskState::Skipping) {
            result_ = static_cast<int32_t>(task->state);
            SetStateByResult(task);
            SendHostEvent(HostEvent::TaskFinished, HostArg(task), index);
        }
        return false;
    }
    if (result_ != kResultFailed && task->state != TaskState::Error) result_ = RunByMode(task);
    EndTaskStartHold();
    if (!last) {
        // Another run of the looping modes follows a run that succeeded.
        const bool again = task->state == TaskState::Finishing || task->state == TaskState::Encoding;
        if (again) {
            Raise(host_.stats.decodedMB, SizeMB(*task));
            CountTaskDone(task);
        } else {
            SetStateByResult(task);
        }
        SendHostEvent(HostEvent::TaskFinished, HostArg(task), index);
        return again;
    }
    CountFinished(task);
    if ((result_ == kResultDone || result_ == kResultFailed) &&
        (GetPrefInt("overall.automation.relocInputs") || GetPrefInt("overall.automation.relocErrors") ||
         GetPrefInt("overall.automation.relocOutputs"))) {
        ShowStatus("relocating");
        StartRelocation(task);
    }
    SetStateByResult(task);
    SendHostEvent(HostEvent::TaskFinished, HostArg(task), index);
    log_.LogMessageFormat("FINISH_JOB", task->source.str());
    return false;
}

void QueueWorker::TakeOverJoinGroup(Task* task) {
    if (task->group == 0) return;
    QueueSnapshot queue;
    const std::vector<Task*>& tasks = queue.tasks();
    auto it = std::find(tasks.begin(), tasks.end(), task);
    if (it == tasks.end()) return;
    for (++it; it != tasks.end() && (*it)->group == task->group; ++it) {
        Task* member = *it;
        if (task->state != TaskState::Done) {
            SetTaskState(member, task->state);
            continue;
        }
        if (member->size > 0) Raise(host_.stats.decodedMB, member->size / 1024);
        CountTaskDone(member);
    }
}

bool QueueWorker::HandleTask(Task* task) {
    task->error = TaskError::None;
    if (worker_ == 0) TheEngineState().currentRunTask = task;
    if (task->group != 0 && JobFormatIdOf(task) != FormatImage &&
        !task->CheckJoin(GetPrefInt("overall.stack.mode") == 0)) {
        SetTaskState(task, TaskState::Error);
        std::lock_guard<std::mutex> lock(Shared().mutex);
        Shared().failed = true;
        return false;
    }
    const int index = GetTaskIndex(task);
    const int runs = LoopingMode(mode_) ? std::max(GetPrefInt("overall.task.loops"), 1) : 1;
    for (int run = 1; run <= runs; ++run)
        if (!RunOnce(task, index, run == runs)) break;
    TakeOverJoinGroup(task);
    if (task->state > TaskState::Error) {
        SetTaskState(task, TaskState::Error);
        result_ = kResultStopped;
    } else if (result_ == kResultFailed) {
        for (int i = 0; i < kStopWaitSteps && task->state != TaskState::Stopping; ++i) SleepMs(kStopWaitStepMs);
        if (task->state == TaskState::Stopping) result_ = kResultStopped;
    }
    if (GetPrefInt("overall.automation.autoTask") && task->state == TaskState::Done) {
        task->Unlink();
        SendHostEvent(HostEvent::QueueChanged);
    }
    return result_ != kResultStopped;
}

bool QueueWorker::IsLastWorker() {
    RunShared& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    ++shared.workersEnded;
    // Counting the workers that ended, rather than reading the shell's
    // counter, lets exactly one of two workers that end together be the last.
    if (host_.parallelWorkers > 0) return shared.workersEnded >= host_.parallelWorkers;
    return host_.runningWorkers.load() <= 1;
}

int32_t QueueWorker::Verdict() const {
    RunShared& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.stopped) return QueueRunStopped;
    if (shared.failed || host_.stats.errorFiles > 0) return QueueRunFailed;
    return QueueRunCompleted;
}

int32_t QueueWorker::End() {
    if (result_ == kResultStopped) {
        std::lock_guard<std::mutex> lock(Shared().mutex);
        Shared().stopped = true;
    }
    if (worker_ == 0) TheEngineState().currentRunTask = nullptr;
    if (!IsLastWorker()) return Verdict();
    SendHostEvent(HostEvent::QueueRunFinished);
    if (RelocationRunning()) {
        ShowStatus("relocating");
        WaitForRelocation();
    }
    const int32_t verdict = Verdict();
    if (verdict == QueueRunStopped) {
        if (mode_ != static_cast<int32_t>(TaskMode::Streaming)) {
            ShowInfo(Text("TRANSCODE_INTERRUPTED"));
            log_.LogMessage("TRANSCODE_INTERRUPTED");
        }
        SetPrefInt("overall.automation.autoTask", 0);
        return verdict;
    }
    SendHostEvent(HostEvent::StatusText, 0);
    if (verdict == QueueRunFailed) {
        ShowInfo(Text("TRANSCODE_FAIL"));
        return verdict;
    }
    if (LoopingMode(mode_) || host_.autoStartDelay != 0) return verdict;
    const RunStats& stats = host_.stats;
    if (stats.outputFiles == 0) {
        ShowInfo(Text("NO_FILE_OUTPUTED"));
        return verdict;
    }
    std::string text = Text("TRANSCODE_DONE");
    if (stats.encodedKB > 0) {
        const double outputMB = stats.encodedKB / 1024.0;
        const auto seconds = static_cast<long long>((GetTime() - stats.startTime) / 1000);
        const double ratio = stats.decodedMB * 1024.0 / stats.encodedKB;
        text += "\n\n" + FormatArgs(Text("TRANSCODE_REPORT"),
                                    {static_cast<long long>(stats.outputFiles), static_cast<long long>(stats.decodedMB),
                                     outputMB, seconds, ratio});
    }
    ShowInfo(text);
    return verdict;
}

int32_t QueueWorker::Run() {
    if (!Start()) return QueueRunCancelled;
    while (Task* task = TakeNextTask()) {
        const bool goOn = HandleTask(task);
        ReleaseTask(task);
        if (!goOn) break;
    }
    return End();
}

}  // namespace

int32_t RunQueue(int worker) { return QueueWorker(worker).Run(); }
