/*
 * Gives the worker threads of a job their common waiting rules. Long waits are cut into short
 * sleeps or slices, with the task's state read again between them, so a stop takes effect quickly.
 * The state is a plain field shared by several threads and is therefore read and written here
 * through atomic references. Paused counts as running: it suspends time-outs and moves start
 * times, but ends no wait by itself.
 */
#include "core/job/job_thread_support.h"

#include "core/host/core_strings.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "core/job/task_control.h"
#include "core/job/transcode_job.h"
#include "core/job/video_source.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// How often a waiting thread looks at the task's state and at the other side.
constexpr int kWaitSliceMs = 100;
// Used both as the sleep and as the amount added to the start time, so the two must stay equal.
constexpr int kPauseStepMs = 500;
constexpr int kSyncStepMs = 100;
// A hold is logged once it lasts longer than this many steps.
constexpr int kSyncLoggedSteps = 10;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TaskState LoadTaskState(const Task* task) {
    return std::atomic_ref<const TaskState>(task->state).load();
}

// Depends on the order of the TaskState values: those from Stopping upward count as ended.
bool TaskRunning(const Task* task) { return LoadTaskState(task) < TaskState::Stopping; }

void FailRunningTask(Task* task, TaskError code) {
    if (task && TaskRunning(task)) SetTaskError(code, task);
}

PipeWait PipeWaitForTask(const Task* task) {
    if (!task) return PipeWait::Wait;
    const TaskState state = LoadTaskState(task);
    if (state >= TaskState::Stopping) return PipeWait::GiveUp;
    return state == TaskState::Paused ? PipeWait::Hold : PipeWait::Wait;
}

int WriteEncoderInput(int fd, const void* data, int length, const char* timeoutKey, Logger& log,
                      const std::function<PipeWait()>& between) {
    const int stallMs = GetPrefInt(timeoutKey);
    const ssize_t n = WriteFdWithin(fd, data, static_cast<size_t>(length), stallMs, between);
    // Only a time-out is logged here; other failures just return -1.
    if (n < 0 && errno == ETIMEDOUT) log.Log("The encoder took nothing for " + FormatInt(stallMs) + " ms");
    return n < 0 ? -1 : length;
}

// With a time-out of 250 ms and nothing arriving, the slices are about 100, 100 and 50 ms. A
// negative time-out counts as 0 and still looks at the ring.
bool WaitWhileRunning(const Task* task, int timeoutMs, const std::function<bool(int)>& waitSlice,
                      const std::function<bool()>& peerDone) {
    const int64_t deadline = GetTime() + std::max(timeoutMs, 0);
    for (;;) {
        const int64_t left = deadline - GetTime();
        if (waitSlice(static_cast<int>(std::clamp<int64_t>(left, 0, kWaitSliceMs)))) return true;
        // The last look without waiting catches data the other side delivered between the previous
        // slice and its end. Without it, the final block could be lost.
        if (!TaskRunning(task) || (peerDone && peerDone()) || GetTime() >= deadline) return waitSlice(0);
    }
}

// Needs a job with a task, whose state is read without a null test.
bool WaitRingOrAsk(TranscodeJob& job, RingSide side, int timeoutMs, const std::function<bool(int)>& waitSlice,
                   const std::function<bool()>& peerDone, const std::function<bool()>& holdsBack) {
    Task* task = job.task;
    const bool audio = side == RingSide::AudioDecode || side == RingSide::AudioEncode;
    const bool decoder = side == RingSide::VideoDecode || side == RingSide::AudioDecode;
    for (;;) {
        if (WaitWhileRunning(task, timeoutMs, waitSlice, peerDone)) return true;
        const TaskState state = LoadTaskState(task);
        if (state >= TaskState::Stopping || (peerDone && peerDone())) return false;
        // Starts a new round with the full time-out, so none of these cases ever leads to the
        // question.
        if (state == TaskState::Paused || job.noPrompts || (holdsBack && holdsBack())) continue;
        if (task->testPhase || (audio && job.videoEnabled && job.frameRing)) return false;
        // The decode side waits for a late encoder, the encode side for a late decoder.
        const char* textKey = decoder ? "encode_thread_block" : "decode_thread_block";
        const char* captionKey = audio ? "audio_transcoding" : "video_transcoding";
        const char* text = CoreStrings().GetString(textKey, 0, textKey);
        const char* caption = CoreStrings().GetString(captionKey, 0, captionKey);
        // While the user is deciding, Paused makes the other threads hold in WaitWhilePaused and
        // keeps pipe writes from counting towards their time-out.
        std::atomic_ref<TaskState>(task->state).store(TaskState::Paused);
        const int32_t answer = SendHostEvent(HostEvent::AskYesNo, HostArg(text), HostArg(caption));
        std::atomic_ref<TaskState> stateNow(task->state);
        TaskState paused = TaskState::Paused;
        stateNow.compare_exchange_strong(paused, state);  // a stop given meanwhile stands
        // Any answer but 0 starts another round, and the question can come again after it.
        if (answer == 0) return false;
    }
}

bool WaitWhilePaused(Task* task, int64_t* startTime) {
    while (LoadTaskState(task) == TaskState::Paused) {
        Sleep(kPauseStepMs);
        // Moving the start keeps paused time out of the speed limit: three steps shift it by 1500
        // ms, so HoldToSpeed does not see the job as late.
        if (startTime) std::atomic_ref<int64_t>(*startTime).fetch_add(kPauseStepMs);
    }
    return TaskRunning(task);
}

void SleepWhileRunning(const Task* task, int ms) {
    // The last sleep is cut to the remainder, so 250 ms is slept as 100, 100 and 50.
    for (int slept = 0; slept < ms && TaskRunning(task); slept += kWaitSliceMs)
        Sleep(std::min(kWaitSliceMs, ms - slept));
}

void HoldToSpeed(const Task* task, int64_t startTime, double positionSeconds, int capMs) {
    // Read anew on each call, so a changed speed applies from the next one; 0 or less means no
    // limit.
    const float speed = GetEngineHost().encodingSpeed.load();
    if (speed <= 0.0f) return;
    // Position 10 s at speed 2 is due 5000 ms after the start; if 4200 ms have passed, the wait is
    // 800 ms before the cap.
    const int64_t due = startTime + static_cast<int64_t>(positionSeconds * 1000.0 / speed);
    const int64_t wait = due - GetTime();
    if (wait > 0) SleepWhileRunning(task, static_cast<int>(std::min<int64_t>(wait, capMs)));
}

void HoldForOtherSide(const Task* task, const std::atomic<bool>& syncActive, std::atomic<bool>& waiting,
                      int timeoutMs, const std::function<bool()>& ahead, Logger& log) {
    // The limit counts steps, not milliseconds: a time-out of 10000 gives 250 steps of 100 ms,
    // about 25 seconds.
    const int maxSteps = timeoutMs / 40;
    int steps = 0;
    waiting = true;
    while (steps < maxSteps && syncActive && ahead() && TaskRunning(task)) {
        Sleep(kSyncStepMs);
        ++steps;
    }
    waiting = false;
    if (steps > kSyncLoggedSteps) {
        // 13 steps make 13 tenths, logged as "1.3".
        const int tenths = steps * kSyncStepMs / 100;
        log.Log("Suspended for " + FormatInt(tenths / 10) + "." + FormatInt(tenths % 10) + " secs to sync");
    }
}

// The result is never 0 for a header with no usable sizes: without a block size, 2 channels of 16
// bits give 4, and a product below one byte also falls back to 4.
int64_t BlockOf(const WavHeader& format) {
    if (format.blockAlign) return format.blockAlign;
    const int64_t block = static_cast<int64_t>(format.channels) * format.bitsPerSample / 8;
    return block > 0 ? block : 4;
}

uint64_t BytesForMs(const WavHeader& format, int64_t ms) {
    if (ms <= 0) return 0;
    // Rounding to frames comes before the multiplication, so a cut never falls inside a frame: 5
    // ms at 44100 Hz is 220 frames, or 880 bytes at 4 bytes each.
    const auto frames = static_cast<uint64_t>(ms) * format.sampleRate / 1000;
    return frames * static_cast<uint64_t>(BlockOf(format));
}

int64_t AudioTrackOffsetMs(const TranscodeJob& job, int track) {
    const AudioStreamInfo* stream = job.task ? job.task->SelectAudioTrack(track) : nullptr;
    int64_t offset = stream ? stream->delay : 0;
    // The video decode thread drops all frames before frame number f, that is f - 1 of them.
    const int skip = GetPrefInt("overall.decoding.framesToSkip");
    const CVideoSource* video = job.videoSource;
    // A setting of 26 at 25/1 skips 25 frames, or 1000 ms, which turns a delay of 300 into -700.
    // Without a video source or a valid rate, only the delay counts.
    if (skip > 1 && video && video->format.fpsNum > 0 && video->format.fpsDen > 0)
        offset -= static_cast<int64_t>(skip - 1) * 1000 * video->format.fpsDen / video->format.fpsNum;
    return offset;
}

bool LaterSplitPart() {
    return GetEngineHost().taskMode == static_cast<int32_t>(TaskMode::Split) && TheEngineState().splitSegment > 1;
}
