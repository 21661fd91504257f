#include "server/live_stream.h"

#include "core/host/engine_host.h"
#include "core/host/logger.h"
#include "core/job/task_control.h"
#include "core/job/transcode_job.h"
#include "core/tasks/task.h"
#include "core/threads/job_worker.h"
#include "kzcommon/value_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// How often a parked stream looks whether its run has started its encoder.
constexpr int kReadyPollMs = 20;
constexpr int kVideoReadyMs = 3000;
constexpr int kAudioReadyMs = 30000;
// What the stream thread gets to end after its stop, and again once its children were ended.
constexpr int kStopWaitMs = 5000;

struct Cleanups {
    std::mutex mutex;
    std::condition_variable none;
    int running = 0;
};

Cleanups& TheCleanups() {
    static Cleanups cleanups;
    return cleanups;
}

int RunCounted(TranscodeJob* job, bool (TranscodeJob::*run)()) {
    EnsureHiddenConsole();
    EngineHost& host = GetEngineHost();
    ++host.streamingClients;
    const bool result = (job->*run)();
    --host.streamingClients;
    return result ? 1 : 0;
}

void CleanUp(LiveStream* stream) {
    Logger log("MediaServer");
    bool ended = !stream->runner || stream->runner->WaitEnded(kStopWaitMs);
    if (!ended) {
        log.Write("The stream thread did not end within 5 s of its stop; its children are ended.");
        stream->job->KillStreamChildren();
        ended = stream->runner->WaitEnded(kStopWaitMs);
    }
    if (ended) {
        delete stream;
    } else {
        // Freeing what a running thread still uses would be worse than keeping it.
        log.Write("The stream thread still runs: its job and clone are kept.");
    }
    Cleanups& cleanups = TheCleanups();
    std::lock_guard<std::mutex> lock(cleanups.mutex);
    --cleanups.running;
    cleanups.none.notify_all();
}

uint32_t WaitFor(HttpRequestParam* param, int fd, int64_t until) {
    param->size = 0;
    param->waitFd = fd;
    param->waitUntil = until;
    return kReplyStream | kReplyWait;
}

enum class Readiness { Ready, Waiting, Failed };

// Ready once the run has signalled; Failed when the run has ended before or the wait has run out.
Readiness AwaitReady(LiveStream* stream) {
    const int64_t now = GetTime();
    if (stream->job->startedEvent.Wait(0)) {
        stream->ready = true;
        stream->output = std::exchange(stream->job->streamOutput, -1);
        if (stream->output >= 0) fcntl(stream->output, F_SETFL, fcntl(stream->output, F_GETFL) | O_NONBLOCK);
        stream->silentBy = now + stream->silenceMs;
        return Readiness::Ready;
    }
    if (!stream->runner->Ended() && now < stream->readyBy) return Readiness::Waiting;
    Logger("MediaServer").Write(stream->runner->Ended() ? "The live item's run failed before its encoder started."
                                                        : "The live item's encoder did not start in time.");
    return Readiness::Failed;
}

}  // namespace

LiveStream::LiveStream() = default;

LiveStream::~LiveStream() {
    if (output >= 0) close(output);
    runner.reset();  // joins the stream thread, which has ended
    job.reset();
    if (clone) {
        clone->job = nullptr;
        clone->Free();
    }
}

int StreamVideoJobThread(TranscodeJob* job) { return RunCounted(job, &TranscodeJob::RunVideoStream); }
int StreamAudioJobThread(TranscodeJob* job) { return RunCounted(job, &TranscodeJob::RunAudioStream); }

void StartLiveStream(LiveStream& stream) {
    stream.runner = std::make_unique<JobWorker>(stream.job->streamThread);
    stream.runner->Start(stream.audio ? StreamAudioJobThread : StreamVideoJobThread, stream.job.get(), false);
    stream.readyBy = GetTime() + (stream.audio ? kAudioReadyMs : kVideoReadyMs);
}

uint32_t ReadLiveStream(LiveStream* stream, HttpRequestParam* param) {
    const Readiness readiness = stream->ready ? Readiness::Ready : AwaitReady(stream);
    if (readiness == Readiness::Waiting) return WaitFor(param, -1, std::min(GetTime() + kReadyPollMs, stream->readyBy));
    if (readiness == Readiness::Failed || stream->output < 0) {
        EndLiveStream(stream);
        return 0;
    }
    for (;;) {
        const int64_t room = stream->skipLeft > 0 ? std::min<int64_t>(stream->skipLeft, param->size) : param->size;
        const ssize_t got = read(stream->output, param->buffer, static_cast<size_t>(room));
        const int64_t now = GetTime();
        if (got > 0) {
            stream->silentBy = now + stream->silenceMs;
            if (stream->skipLeft > 0) {
                stream->skipLeft -= got;
                continue;
            }
            param->size = static_cast<int32_t>(got);
            GetEngineHost().bytesStreamed += got;
            return kReplyStream;
        }
        if (got < 0 && (errno == EINTR)) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && now < stream->silentBy)
            return WaitFor(param, stream->output, stream->silentBy);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            Logger("MediaServer").Log("The live item's encoder sent nothing for " + FormatInt(stream->silenceMs) +
                                        " ms: the stream ends.");
        EndLiveStream(stream);
        return 0;
    }
}

void EndLiveStream(LiveStream* stream) {
    if (!stream) return;
    if (stream->clone) std::atomic_ref<TaskState>(stream->clone->state).store(TaskState::Stopping);
    Cleanups& cleanups = TheCleanups();
    {
        std::lock_guard<std::mutex> lock(cleanups.mutex);
        ++cleanups.running;
    }
    try {
        std::thread(CleanUp, stream).detach();
    } catch (const std::system_error&) {
        CleanUp(stream);  // no thread to be had: the wait is bounded all the same
    }
}

bool WaitLiveStreamCleanups(int timeoutMs) {
    Cleanups& cleanups = TheCleanups();
    std::unique_lock<std::mutex> lock(cleanups.mutex);
    return cleanups.none.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return cleanups.running == 0; });
}
