#include "server/proxy_task.h"

#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/job/task_control.h"
#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/run/progress.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/threads/job_worker.h"
#include "server/live_stream.h"
#include "server/web_interface_hooks.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

struct ProxyTask {
    std::string cachePath;
    Task* task = nullptr;
    int cacheFd = -1;
    ProxySettings settings;
    std::thread thread;
    std::atomic<bool> ended{false};
    std::atomic<TranscodeJob*> job{nullptr};  // while the run may have children
    std::mutex taskMutex;                     // task, once the run is over
    int readers = 1;                          // under the registry's lock
};

namespace {

// How long the run gets to start its encoder, and to end once stopped (then again once its children were ended).
constexpr int kStartWaitMs = 30000;
constexpr int kStopWaitMs = 5000;
constexpr int kPollMs = 20;

struct Registry {
    std::mutex mutex;
    std::map<std::string, ProxyTask*> running;  // by cache path
    int alive = 0;                              // proxy tasks not yet deleted
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

Logger& Log() {
    static Logger log("MediaServer");
    return log;
}

// The user's values of the keys the proxy sets, put back when it goes.
class ProxyPrefs {
public:
    explicit ProxyPrefs(const ProxySettings& s) {
        Set("overall.container.format", s.container);
        if (s.width && s.height) {
            Set("videofilter.scale.enabled", 1);
            Set("videofilter.scale.width", s.width);
            Set("videofilter.scale.height", s.height);
        }
        if (s.fps) {
            Set("videofilter.frame.fps", s.fps);
            Set("videofilter.frame.fpsScale", 1);
        }
        if (s.videoKbps) Set("overall.video.bitrate", s.videoKbps);
        if (s.audioKbps) Set("audioenc.ffmpeg.bitrate", s.audioKbps);
        if (s.sampleRate) Set("audiofilter.resample.samplerate", s.sampleRate);
    }
    ~ProxyPrefs() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetPrefInt(it->first, it->second);
    }
    ProxyPrefs(const ProxyPrefs&) = delete;
    ProxyPrefs& operator=(const ProxyPrefs&) = delete;

private:
    void Set(const char* key, int value) {
        saved_.emplace_back(key, GetPrefInt(key));
        SetPrefInt(key, value);
    }
    std::vector<std::pair<const char*, int>> saved_;
};

bool WaitEnded(const ProxyTask* proxy, int milliseconds) {
    for (int waited = 0; !proxy->ended && waited < milliseconds; waited += kPollMs) SleepMs(kPollMs);
    return proxy->ended;
}

// Stops a task that still runs, joins its thread and frees the record; a thread that will not end is left with it.
void CleanUp(ProxyTask* proxy) {
    {
        // The run ends when it sees the state; a task already freed needs no stop.
        std::lock_guard<std::mutex> lock(proxy->taskMutex);
        if (proxy->task) std::atomic_ref<TaskState>(proxy->task->state).store(TaskState::Stopping);
    }
    bool ended = WaitEnded(proxy, kStopWaitMs);
    if (!ended) {
        Log().Write("The proxy task did not end within 5 s of its stop; its children are ended.");
        if (TranscodeJob* job = proxy->job.load()) job->KillStreamChildren();
        ended = WaitEnded(proxy, kStopWaitMs);
    }
    Registry& registry = TheRegistry();
    if (!ended) {
        // Freeing what a running thread still uses would be worse than keeping it.
        Log().Write("The proxy task's thread still runs: it is kept.");
        std::lock_guard<std::mutex> lock(registry.mutex);
        --registry.alive;
        return;
    }
    proxy->thread.join();
    delete proxy;
    std::lock_guard<std::mutex> lock(registry.mutex);
    --registry.alive;
}

// Copies the encoder's output into the cache file until it ends; false when the file cannot take it.
bool CopyOutput(int output, int cacheFd) {
    char block[65536];
    for (;;) {
        const ssize_t got = read(output, block, sizeof block);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return true;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(cacheFd, block + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
    }
}

// Prepares the job with the proxy's settings and starts its streaming run;
// the settings stay in the preferences, under the switch lock, until the
// run has started its encoder (which reads them) or has ended.
bool StartRun(ProxyTask& proxy, TranscodeJob& job, JobWorker& runner) {
    std::lock_guard<std::recursive_timed_mutex> presets(PrefSwitchMutex());
    ProxyPrefs applied(proxy.settings);
    SetTaskJob(proxy.task, &job);
    {
        // KillStreamChildren reads the encoders the preparation makes.
        std::lock_guard<std::recursive_mutex> hold(job.mutex);
        job.Prepare(proxy.task, false);
    }
    if (!job.videoEnabled) {
        Log().Write("The proxy's source has no video to stream.");
        return false;
    }
    AttachStreamRings(job, proxy.task, false);
    runner.Start(StreamVideoJobThread, &job, false);
    for (int waited = 0; waited < kStartWaitMs; waited += kPollMs) {
        if (job.startedEvent.Wait(kPollMs)) return true;
        if (runner.Ended()) break;
    }
    Log().Write(runner.Ended() ? "The proxy task's run failed before its encoder started."
                               : "The proxy task's encoder did not start in time.");
    SetTaskState(proxy.task, TaskState::Stopping);
    return false;
}

// Runs the job to its end and writes its stream into the cache file.
void Transcode(ProxyTask& proxy) {
    TranscodeJob job(0);
    job.noPrompts = true;
    JobWorker runner(job.streamThread);
    proxy.job = &job;
    if (StartRun(proxy, job, runner)) {
        const int output = std::exchange(job.streamOutput, -1);
        if (output >= 0) {
            if (!CopyOutput(output, proxy.cacheFd)) {
                Log().Write("The proxy's cache file cannot take more: the task stops.");
                SetTaskState(proxy.task, TaskState::Stopping);
            }
            close(output);  // an encoder still writing gets its broken pipe
        }
    }
    if (runner.Exists() && !runner.WaitEnded(kStopWaitMs)) {
        job.KillStreamChildren();
        runner.WaitEnded(kStopWaitMs);
    }
    runner.Close();
    proxy.job = nullptr;
    SetTaskJob(proxy.task, nullptr);
}

}  // namespace

int ProxyTaskThread(ProxyTask* proxy) {
    EnsureHiddenConsole();
    EngineHost& host = GetEngineHost();
    ++std::atomic_ref<int32_t>(host.runningTasks);
    ++std::atomic_ref<int32_t>(host.parallelTranscodes);
    Transcode(*proxy);
    --std::atomic_ref<int32_t>(host.parallelTranscodes);
    --std::atomic_ref<int32_t>(host.runningTasks);
    close(std::exchange(proxy->cacheFd, -1));
    Task* task = nullptr;
    {
        std::lock_guard<std::mutex> lock(proxy->taskMutex);
        task = std::exchange(proxy->task, nullptr);
    }
    const int state = static_cast<int>(GetTaskState(task));
    ReleaseTask(task);
    task->Free();
    NotifyHostFromServer(HostEvent::QueueChanged);
    proxy->ended = true;
    return state;
}

ProxyTask* JoinProxyTask(const std::string& cachePath) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.running.find(cachePath);
    if (found == registry.running.end()) return nullptr;
    ++found->second->readers;
    return found->second;
}

ProxyTask* StartProxyTask(Task* task, const std::string& cachePath, int cacheFd, const ProxySettings& settings) {
    auto* proxy = new ProxyTask;
    proxy->cachePath = cachePath;
    proxy->task = task;
    proxy->cacheFd = cacheFd;
    proxy->settings = settings;
    SetString(&task->destFile, cachePath.c_str());
    // Skipped by queue runs: two runs would write one file.
    task->flags |= TaskFixedDest | TaskSkip;
    HoldTask(task);
    AppendTask(task);
    NotifyHostFromServer(HostEvent::RefreshRequest, 2, 2);
    NotifyHostFromServer(HostEvent::QueueChanged);
    Registry& registry = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.running[cachePath] = proxy;
        ++registry.alive;
    }
    try {
        proxy->thread = std::thread(ProxyTaskThread, proxy);
    } catch (const std::system_error&) {
        Log().Write("No thread can be had for the proxy task.");
        ProxyTaskThread(proxy);
    }
    return proxy;
}

bool ProxyTaskEnded(const ProxyTask* proxy) { return proxy->ended; }

void LeaveProxyTask(ProxyTask* proxy) {
    Registry& registry = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (--proxy->readers > 0) return;
        registry.running.erase(proxy->cachePath);
    }
    try {
        std::thread(CleanUp, proxy).detach();
    } catch (const std::system_error&) {
        CleanUp(proxy);  // the waits are bounded all the same
    }
}

bool WaitProxyTasksGone(int timeoutMs) {
    Registry& registry = TheRegistry();
    for (int waited = 0;; waited += kPollMs) {
        {
            std::lock_guard<std::mutex> lock(registry.mutex);
            if (registry.alive == 0) return true;
        }
        if (waited >= timeoutMs) return false;
        SleepMs(kPollMs);
    }
}
