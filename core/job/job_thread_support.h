// What the job's worker threads share: the task's state read across
// threads, bounded waits on a ring that give up as soon as the task stops or
// the other side has ended, the question asked when a ring stays blocked,
// the speed limit, the hold that keeps audio and video in step, and the
// byte arithmetic of whole sample frames.
#pragma once

#include "core/tasks/task.h"
#include "core/media/wav_header.h"
#include "platform/pipe.h"

#include <atomic>
#include <cstdint>
#include <functional>

struct TranscodeJob;
struct Logger;

TaskState LoadTaskState(const Task* task);
bool TaskRunning(const Task* task);  // below Stopping
// Stores the code when the task is still running; a task being stopped keeps its state.
void FailRunningTask(Task* task, TaskError code);
// How a write to an encoder of the task waits on a full pipe: not at all once
// the task has left the running states, without counting while it is Paused.
// Wait without a task.
PipeWait PipeWaitForTask(const Task* task);
// Writes a whole block to an encoder's input, waiting for room at most the
// milliseconds of the preference timeoutKey: length, or -1 (a time-out is logged).
int WriteEncoderInput(int fd, const void* data, int length, const char* timeoutKey, Logger& log,
                      const std::function<PipeWait()>& between);

// A float the owning thread writes and the others read.
inline float LoadShared(const float& value) { return std::atomic_ref<const float>(value).load(); }
inline void StoreShared(float& value, float v) { std::atomic_ref<float>(value).store(v); }

// Waits up to timeoutMs for ready(), looking again every slice: false at
// once when the task stops or peerDone() says the other side has ended.
bool WaitWhileRunning(const Task* task, int timeoutMs, const std::function<bool(int sliceMs)>& waitSlice,
                      const std::function<bool()>& peerDone);

enum class RingSide { VideoDecode, VideoEncode, AudioDecode, AudioEncode };

// The blocked-ring rule: waits in rounds of the time-out; after each round
// that passes it keeps waiting without asking while the task is Paused, the
// job asks no questions or holdsBack() says the other side holds back on
// purpose; it gives up when the task stops, in the test phase, or (audio
// threads) when the job has video; otherwise it asks the user and gives up
// on a no. True when the ring became usable.
bool WaitRingOrAsk(TranscodeJob& job, RingSide side, int timeoutMs, const std::function<bool(int sliceMs)>& waitSlice,
                   const std::function<bool()>& peerDone, const std::function<bool()>& holdsBack);

// Sleeps in 500 ms steps while the task is Paused; each step is added to
// *startTime when given. False when the task has stopped.
bool WaitWhilePaused(Task* task, int64_t* startTime);
// Sleeps up to ms, in short steps, leaving early when the task stops.
void SleepWhileRunning(const Task* task, int ms);
// The speed limit: sleeps until startTime + position x 1000 / speed, at most capMs at once.
void HoldToSpeed(const Task* task, int64_t startTime, double positionSeconds, int capMs);

// Holds one side back while it is ahead: sleeps in 100 ms steps while
// syncActive stays set, ahead() holds and fewer than timeoutMs / 40 steps
// have passed, with waiting set meanwhile; logs the wait when it took more
// than 10 steps.
void HoldForOtherSide(const Task* task, const std::atomic<bool>& syncActive, std::atomic<bool>& waiting,
                      int timeoutMs, const std::function<bool()>& ahead, Logger& log);

// Bytes of whole sample frames for that time, rounded down.
uint64_t BytesForMs(const WavHeader& format, int64_t ms);
int64_t BlockOf(const WavHeader& format);

// The time by which track k's audio starts late (positive: leading silence)
// or early (negative: audio dropped): the stream's delay less the time of
// the frames the video decode thread skips.
int64_t AudioTrackOffsetMs(const TranscodeJob& job, int track);

// Whether the task run has started a split part above the first.
bool LaterSplitPart();
