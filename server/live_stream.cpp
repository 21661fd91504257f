#include "server/live_stream.h"

#include "core/host/engine_host.h"
#include "core/host/logger.h"
#include "core/job/task_control.h"
#include "core/job/task_scan.h"
#include "core/job/transcode_job.h"
#include "core/prefs/pref_enums.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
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

void StoreStopping(Task* task) { std::atomic_ref<TaskState>(task->state).store(TaskState::Stopping); }

// The copy of the queue task with the job prepared for it; false, logged, when the item cannot be made.
bool PrepareCopy(LiveStream& stream) {
    Logger log("MediaServer");
    Task* item = std::exchange(stream.item, nullptr);
    ScanTask(item, false);
    const bool pastEnd = !stream.audio && stream.startMs > 0 && item->duration > 0 && stream.startMs >= item->duration;
    Task* clone = pastEnd ? nullptr : item->Clone(nullptr);
    ReleaseTask(item);
    if (pastEnd) log.Log("The start " + FormatInt(stream.startMs) + " ms lies past the item's end.");
    if (!clone) {
        if (!pastEnd) log.Write("No task slot is free for the live item's copy.");
        return false;
    }
    stream.clone = clone;
    TranscodeJob& job = *stream.job;
    {
        // KillStreamChildren reads the encoders the preparation makes.
        std::lock_guard<std::recursive_mutex> hold(job.mutex);
        clone->job = &job;
        job.Prepare(clone, stream.audio);
    }
    // The preparation leaves the copy Ready: a stop that came meanwhile is made again.
    if (stream.stopping) StoreStopping(clone);
    if (!stream.audio && !job.videoEnabled) {
        log.Write("The live video item has no video to stream.");
        return false;
    }
    AttachStreamRings(job, clone, stream.audio);
    if (stream.fpsNum > 0) {
        job.format.fpsNum = stream.fpsNum;
        job.format.fpsDen = stream.fpsDen;
    }
    if (stream.startMs > 0) job.startTime = stream.startMs;
    if (stream.durationMs > 0) job.duration = stream.durationMs;
    return true;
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
    // The ready wait counts from the end of the preparation, as if the scan had come before the thread.
    const int64_t prepared = stream->preparedAt;
    const int64_t readyMs = stream->audio ? kAudioReadyMs : kVideoReadyMs;
    if (!stream->runner->Ended() && (prepared == 0 || now < prepared + readyMs)) return Readiness::Waiting;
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
    if (item) ReleaseTask(item);
    if (Task* copy = clone.load()) {
        copy->job = nullptr;
        copy->Free();
    }
}

void AttachStreamRings(TranscodeJob& job, Task* task, bool audioOnly) {
    constexpr uint64_t kFrameCacheBytes = 0x1000000;
    job.audioRing = std::make_unique<AudioRing>(task, job.ringAllocator);
    if (!audioOnly) job.frameRing = std::make_unique<FrameRing>(task, kFrameCacheBytes, job.ringAllocator);
}

int StreamVideoJobThread(TranscodeJob* job) { return RunCounted(job, &TranscodeJob::RunVideoStream); }
int StreamAudioJobThread(TranscodeJob* job) { return RunCounted(job, &TranscodeJob::RunAudioStream); }

void StartLiveStream(LiveStream& stream) {
    stream.runner = std::make_unique<JobWorker>(stream.job->streamThread);
    LiveStream* live = &stream;
    stream.runner->Start([live](TranscodeJob* job) {
        if (!PrepareCopy(*live) || live->stopping) return 0;
        live->preparedAt = GetTime();
        return live->audio ? StreamAudioJobThread(job) : StreamVideoJobThread(job);
    }, stream.job.get(), false);
}

uint32_t ReadLiveStream(LiveStream* stream, HttpRequestParam* param) {
    const bool wasReady = stream->ready;
    const Readiness readiness = wasReady ? Readiness::Ready : AwaitReady(stream);
    // The header waits for the first block: the prepared job can still name the content type.
    if (!wasReady && stream->ready && stream->audio && stream->job->audioEncoderType == AudioEncoderPcm &&
        param->connection)
        param->connection->contentTypeText = "audio/x-wav";
    if (readiness == Readiness::Waiting) return WaitFor(param, -1, GetTime() + kReadyPollMs);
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
    stream->stopping = true;
    if (Task* clone = stream->clone.load()) StoreStopping(clone);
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
