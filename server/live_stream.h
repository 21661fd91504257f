// One live item of the streaming server: a clone of a queue task, the job
// prepared for it and the stream thread that runs it, and the reading of the
// encoded output for the HTTP reply. Nothing here blocks the server thread:
// the scan, the copy and the preparation run on the stream thread, the ready
// wait and every read are waits inside the server's poll loop (kReplyWait),
// and ending a stream hands its clean-up to a thread of its own.
#pragma once

#include "server/http_server.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct Task;
struct TranscodeJob;
class JobWorker;

struct LiveStream {
    LiveStream();
    ~LiveStream();
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    // The queue task, held until the stream thread has scanned and copied it.
    Task* item = nullptr;
    std::atomic<Task*> clone{nullptr};  // owned: freed with the stream; made by the stream thread
    std::atomic<bool> stopping{false};
    std::unique_ptr<TranscodeJob> job;  // made here, prepared by the stream thread
    std::unique_ptr<JobWorker> runner;  // the stream thread, in the job's streamThread
    bool audio = false;
    // What the request asks of a video item; 0 leaves it to the preferences.
    int32_t fpsNum = 0;
    int32_t fpsDen = 0;
    int32_t startMs = 0;
    int32_t durationMs = 0;
    bool ready = false;      // the run has started its encoder
    int output = -1;         // the encoder's output, taken from the job once ready
    std::atomic<int64_t> preparedAt{0};  // when the stream thread had the job prepared; 0 before
    int64_t silentBy = 0;    // when an encoder that has sent nothing since its last block is given up
    int32_t silenceMs = 0;
    int64_t skipLeft = 0;    // bytes of the output still to drop (an audio item's Range)
};

// The rings a streaming run of the prepared job needs: audio, and for video
// frames with a cache of 16 MiB.
void AttachStreamRings(TranscodeJob& job, Task* task, bool audioOnly);

// The stream thread routines: count the thread in the host's streaming
// clients while the run lasts; the run's result.
int StreamVideoJobThread(TranscodeJob* job);
int StreamAudioJobThread(TranscodeJob* job);

// Starts the stream thread. The thread scans the
// item, copies it, prepares the job for the copy and runs it; an item it
// cannot make ends the thread before the run signals.
void StartLiveStream(LiveStream& stream);
// One step of the reply: a block in param (kReplyStream), a wait
// (kReplyStream | kReplyWait), or 0 once the stream has ended (the stream
// is then ended and freed).
uint32_t ReadLiveStream(LiveStream* stream, HttpRequestParam* param);
// Sets the clone Stopping and hands the rest to a clean-up thread: it waits
// up to 5 s for the stream thread, ends the job's children when it has not
// ended, then frees job and clone; a job whose thread still runs is kept.
void EndLiveStream(LiveStream* stream);
// Waits up to that long until no clean-up runs; true when none does.
bool WaitLiveStreamCleanups(int timeoutMs);
