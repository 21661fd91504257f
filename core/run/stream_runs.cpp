// TranscodeJob::RunVideoStream and RunAudioStream: a clone of a queue task
// transcoded live for a reader of the encoder's standard output, and the
// stops that shut such a pipeline down. They make the sources and encoders
// of the ordinary runs for one pass, without output files or multiplexer, and
// never take the core's job mutex, so they run beside the queue. No thread is
// ever killed: a worker that does not end is freed by ending the child it
// waits on, then joined.
#include "core/job/audio_encoder.h"
#include "core/job/audio_source.h"
#include "core/job/task_control.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"
#include "core/media/color_space.h"
#include "core/prefs/pref_access.h"
#include "core/run/job_run_steps.h"
#include "core/tasks/task_queue.h"
#include "core/threads/job_threads.h"
#include "core/threads/job_worker.h"


#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// The worker threads of a streaming run, in the job's stream slots.
struct StreamWorkers {
    explicit StreamWorkers(TranscodeJob& job)
        : videoDecode(job.streamVideoDecodeThread),
          videoEncode(job.streamVideoEncodeThread),
          audioDecode(job.streamAudioDecodeThread),
          audioEncode(job.streamAudioEncodeThread) {}
    JobWorker videoDecode, videoEncode, audioDecode, audioEncode;
};

namespace {

constexpr int kAudioChunkBytes = 32768;

// The clone's state is the stop signal the reader sets; the runs store theirs without a state event.
void StoreState(Task* task, TaskState state) { std::atomic_ref<TaskState>(task->state).store(state); }
bool BelowStopping(const Task* task) { return GetTaskState(task) < TaskState::Stopping; }

StreamWorkers& WorkersOf(TranscodeJob& job) {
    if (!job.streamWorkers) job.streamWorkers = std::make_shared<StreamWorkers>(job);
    return *job.streamWorkers;
}

// The reader gets a descriptor of its own for the encoder's output: closing
// the encoder at the end of the run never takes away what it still reads.
bool HandOverOutput(TranscodeJob& job, CEncoder* encoder) {
    if (job.streamOutput >= 0) close(job.streamOutput);
    job.streamOutput = encoder ? encoder->DupOutputFd() : -1;
    return job.streamOutput >= 0;
}

// A live item carries one sound track, read from one source into one output.
void StreamFirstTrackOnly(TranscodeJob& job) {
    job.audioTracks = 1;
    job.audioOutputs = std::min(job.audioOutputs, 1);
}

// Makes, prepares and opens the job's first audio source, published under
// the job's lock (KillStreamChildren reads it from another thread).
bool OpenFirstAudioSource(TranscodeJob& job, int32_t type) {
    StreamFirstTrackOnly(job);
    if (job.audioSources[0]) return true;
    std::unique_ptr<CAudioSource> source = CreateAudioSource(type);
    if (!source) {
        job.log.LogMessageFormat("SOURCE_FAIL", "audio source", 1);
        return false;
    }
    source->Prepare(&job);
    source->feed = GetPrefInt("overall.decoding.feed") != 0;
    if (!source->Open(&job)) {
        job.log.LogMessageFormat("SOURCE_FAIL", source->GetName(), 1);
        source->Close();
        return false;
    }
    source->SetRange(&job);
    source->SetDecoderPriority();
    std::lock_guard<std::recursive_mutex> hold(job.mutex);
    job.audioSources[0] = source.release();
    return true;
}

// Under the job's lock: KillStreamChildren may be ending the same children from another thread.
void CloseSourceLocked(TranscodeJob& job, CAudioSource& source) {
    std::lock_guard<std::recursive_mutex> hold(job.mutex);
    source.Close();
}

void CloseAudioSources(TranscodeJob& job) {
    std::lock_guard<std::recursive_mutex> hold(job.mutex);
    for (CAudioSource* source : job.audioSources)
        if (source) source->Close();
}

// A worker that is still running after its wait: the children it could be
// blocked on are ended, then it is joined.
void EndWorker(TranscodeJob& job, JobWorker& worker, int waitMs) {
    if (!worker.Exists()) return;
    if (!worker.WaitEnded(waitMs)) job.KillStreamChildren();
    worker.Close();
}

class VideoStreamRun {
public:
    explicit VideoStreamRun(TranscodeJob& job)
        : job_(job), task_(job.task), encoder_(job.videoEncoder), workers_(WorkersOf(job)) {}
    bool Run();

private:
    bool Fail(TaskError code, const char* key) {
        if (key) job_.log.LogMessageFormat(key, encoder_->GetName(), 1);
        SetTaskError(code, task_);
        return false;
    }
    bool Checks();
    bool SetUp();
    void Route();
    bool StartEncoder();
    bool StartThreads();
    void Wait();

    TranscodeJob& job_;
    Task* task_;
    CVideoEncoder* encoder_;
    StreamWorkers& workers_;
    bool hasAudio_ = false;
    bool doAudio_ = false;
};

bool VideoStreamRun::Checks() {
    hasAudio_ = GetPrefInt("overall.audio.enabled") && !task_->audioStreams.empty();
    job_.separateAudio = false;
    job_.stackMode = 0;  // a live item streams its own picture only
    if ((encoder_->flags & VideoEncVideoOnly) && hasAudio_) {
        job_.log.LogMessageFormat("video_enc_no_audio", encoder_->GetName(), 1);
        return false;
    }
    if (!encoder_->IsFormatSupported(job_.videoFormatText.c_str())) {
        job_.log.LogMessage("video_encoder_unsupport_format");
        SetTaskError(TaskError::VideoFormat, task_);
        return false;
    }
    if (!encoder_->IsFormatSupported(job_.audioFormatText.c_str())) {
        SetTaskError(TaskError::VideoFormat, task_);
        return false;
    }
    doAudio_ = hasAudio_ && !job_.audioCopy;
    return true;
}

void VideoStreamRun::Route() {
    CVideoSource* source = job_.videoSource;
    const bool decodes = job_.videoSourceType != VideoSourceNoDecoding;
    if (!doAudio_) {
        source->carriesAudio = false;
        encoder_->takesAudio = false;
        encoder_->takesVideo = decodes;
        encoder_->audioSeparate = !job_.audioCopy;
    } else if (job_.audioSourceType != AudioSourceDefault) {
        source->carriesAudio = false;
        encoder_->takesAudio = true;
        encoder_->audioSeparate = false;
        encoder_->takesVideo = decodes;
    } else {
        source->carriesAudio = true;
        encoder_->takesVideo = encoder_->takesAudio = decodes;
        if (decodes && (task_->flags & TaskUsesAudioFile)) encoder_->takesAudio = false;
        encoder_->audioSeparate = false;
    }
}

bool VideoStreamRun::SetUp() {
    if (!job_.videoSource) {
        std::unique_ptr<CVideoSource> made = CreateVideoSource(job_.videoSourceType);
        if (!made) return Fail(TaskError::VideoSource, "SOURCE_FAIL");
        std::lock_guard<std::recursive_mutex> hold(job_.mutex);
        job_.videoSource = made.release();
    }
    CVideoSource* source = job_.videoSource;
    encoder_->returnsAudio = false;
    // A source that cannot carry the audio has it read beside it.
    PairAudioWithVideoSource(*source, job_, doAudio_);
    Route();
    if (doAudio_ && job_.audioSourceType != AudioSourceDefault && !OpenFirstAudioSource(job_, job_.audioSourceType))
        return false;
    if (doAudio_ && job_.audioSourceType == AudioSourceDefault) StreamFirstTrackOnly(job_);
    PrefillVideoSource(*source, *task_, job_, source->carriesAudio);
    if (!source->OpenVideo(task_, &job_)) {
        LogSourceFailure(job_.log, *source, SourceFailStep::Open);
        SetTaskError(TaskError::VideoSource, task_);
        return false;
    }
    source->SetDecoderPriority();
    CAudioSource* audio = job_.audioSources[0];
    if (audio && !audio->ReadHeader(&job_)) {
        CloseSourceLocked(job_, *source);
        SetTaskError(TaskError::AudioSource, task_);
        return false;
    }
    if (!source->ReadHeader(&job_)) {
        LogSourceFailure(job_.log, *source, SourceFailStep::Header);
        CloseSourceLocked(job_, *source);
        SetTaskError(TaskError::VideoSource, task_);
        return false;
    }
    if (doAudio_) job_.SetAudioFormat(audio ? audio->header : source->header);
    if (job_.videoSourceType != VideoSourceNoDecoding) {
        SetJobOutputFormat(job_);
        if (!encoder_->SetVideoFormat(&job_.format, doAudio_ ? &job_.audioFormat : nullptr)) {
            job_.log.LogMessageFormat("INCORRECT_SETTINGS", encoder_->GetName(), 1);
            return false;
        }
    }
    return StartEncoder();
}

bool VideoStreamRun::StartEncoder() {
    encoder_->flags |= VideoEncStreamedOutput;
    if (!encoder_->Open(&job_)) return Fail(TaskError::VideoEncoder, "ENCODER_FAIL");
    job_.log.LogMessageFormat("LOADED", encoder_->GetName());
    if (!encoder_->Prepare(&job_)) return Fail(TaskError::VideoEncoder, "INCORRECT_SETTINGS");
    const char* commandTemplate = encoder_->GetCommandLine();
    const std::string command = commandTemplate ? ExpandCommandLine(&job_, commandTemplate, task_) : std::string();
    if (command.empty()) return Fail(TaskError::VideoEncoder, "INCORRECT_SETTINGS");
    job_.log.LogMessageFormat("LOAD_ENCODER", encoder_->GetName());
    if (!encoder_->Launch(command.c_str())) return Fail(TaskError::VideoEncoder, "UNLOADED");
    return HandOverOutput(job_, encoder_) || Fail(TaskError::VideoEncoder, "ENCODER_FAIL");
}

bool VideoStreamRun::StartThreads() {
    const bool audioThreads = doAudio_ && encoder_->takesAudio && !job_.audioCopy;
    const bool videoThreads = encoder_->takesVideo && job_.videoSource;
    AudioRing* audioRing = job_.audioRing.get();
    FrameRing* frameRing = job_.frameRing.get();
    if (audioThreads && (!audioRing || !audioRing->AllocChunks(1, kAudioChunkBytes))) return false;
    if (videoThreads) {
        const VideoFormat& own = job_.videoSource->format;
        const int32_t frameBytes = std::max(GetFrameSize(job_.format.width, job_.format.height, job_.format.colorSpace),
                                            GetFrameSize(own.width, own.height, own.colorSpace));
        if (!frameRing || !frameRing->Allocate(frameBytes)) return false;
        frameRing->Clear();
    }
    if (audioThreads) {
        audioRing->route = job_.audioSourceType == AudioSourceDefault ? 1 : 0;
        audioRing->toAudioEncoders = false;  // the video encoder takes the sound
        audioRing->Clear();
        if (!workers_.audioDecode.Exists()) workers_.audioDecode.Start(AudioDecodeThread, &job_, false);
        if (!workers_.audioEncode.Exists()) workers_.audioEncode.Start(AudioEncodeThread, &job_, true);
    }
    if (videoThreads) {
        encoder_->flags |= VideoEncNoConsole;
        if (!workers_.videoDecode.Exists()) workers_.videoDecode.Start(VideoDecodeThread, &job_, false);
        if (!workers_.videoEncode.Exists()) workers_.videoEncode.Start(VideoEncodeThread, &job_, true);
    }
    return true;
}

void VideoStreamRun::Wait() {
    StreamWorkers& w = workers_;
    while (BelowStopping(task_)) {
        WaitForWorkers([&w] {
            return w.videoDecode.Ended() || w.videoEncode.Ended() || w.audioDecode.Ended() || w.audioEncode.Ended();
        }, kJobPollMs);
        if (!w.videoDecode.Exists() && !w.videoEncode.Exists() && !w.audioDecode.Exists() && !w.audioEncode.Exists())
            return;
        if (w.videoDecode.Ended()) {
            w.videoDecode.Close();
            CloseSourceLocked(job_, *job_.videoSource);
            FrameRing* frames = job_.frameRing.get();
            if (!(frames && frames->endOfStream)) {
                if (GetTaskState(task_) == TaskState::Encoding) SetTaskState(task_, TaskState::Error);
                return;
            }
        }
        if (w.videoEncode.Ended()) {
            w.videoEncode.Close();
            if (w.videoDecode.Exists()) job_.log.Write("Encoder terminated unexpectedly.");
            if (!w.audioEncode.Exists()) return;
        }
        if (w.audioDecode.Ended()) {
            w.audioDecode.Close();
            CloseAudioSources(job_);
            AudioRing* ring = job_.audioRing.get();
            if (!(ring && ring->endOfStream)) {
                if (GetTaskState(task_) == TaskState::Encoding) SetTaskState(task_, TaskState::Error);
                return;
            }
        }
        // The sound is often all written while the picture is still being
        // encoded: only the end of both ends the stream.
        if (w.audioEncode.Ended()) {
            w.audioEncode.Close();
            if (!w.videoEncode.Exists()) return;
        }
    }
}

bool VideoStreamRun::Run() {
    if (!task_) return false;
    if (!encoder_) {
        job_.log.LogMessageFormat("ENCODER_FAIL", "video encoder", 1);
        SetTaskError(TaskError::VideoEncoder, task_);
        return false;
    }
    if (!Checks()) return false;
    // A client that left while the copy was prepared has stopped it: nothing starts.
    if (!BelowStopping(task_)) return false;
    bool result = SetUp() && StartThreads();
    if (result) {
        job_.phase = JobEncoding;
        job_.startedEvent.Set();
        Wait();
    }
    job_.StopVideoThreads(!BelowStopping(task_));
    job_.log.LogMessageFormat("UNLOADED", encoder_->GetName());
    return result;
}

}  // namespace

bool TranscodeJob::RunVideoStream() { return VideoStreamRun(*this).Run(); }

bool TranscodeJob::RunAudioStream() {
    StreamWorkers& workers = WorkersOf(*this);
    if (!task) return true;
    SetTaskError(TaskError::None, task);
    phase = JobPrepared;
    // A client that left while the copy was prepared has stopped it: nothing starts.
    if (!StoreTaskEncodingUnlessEnded(task)) return false;
    CAudioEncoder* encoder = audioEncoders[0];
    bool ready = OpenFirstAudioSource(*this, audioSourceType);
    if (ready) {
        CAudioSource* source = audioSources[0];
        source->ReadHeader(this);
        SetAudioFormat(source->header);
        // A job prepared without audio has no encoder to stream through.
        if (!encoder) {
            log.Write("The job has no audio encoder to stream with.");
            SetTaskError(TaskError::AudioEncoder, task);
            ready = false;
        } else if (!encoder->AcceptFormat(0) || !encoder->Prepare(this)) {
            SetTaskError(TaskError::AudioFormat, task);
            ready = false;
        }
    }
    if (ready) {
        const std::string command = ExpandCommandLine(this, encoder->commandText.c_str(), task);
        ready = encoder->Open("-", task, encoder->commandText.empty() ? nullptr : command.c_str()) &&
                HandOverOutput(*this, encoder);
        if (!ready) SetTaskError(TaskError::AudioEncoder, task);
        else encoder->SetPriority(0);
    }
    if (ready) {
        phase = JobEncoding;
        AudioRing* ring = audioRing.get();
        ready = ring && ring->AllocChunks(1, kAudioChunkBytes);
        if (ready) {
            ring->toAudioEncoders = true;
            ring->route = 0;
            ring->Clear();
            workers.audioEncode.Start(AudioEncodeThread, this, false);
            workers.audioDecode.Start(AudioDecodeThread, this, false);
            startedEvent.Set();
        }
    }
    while (ready && BelowStopping(task)) {
        WaitForWorkers([&workers] { return workers.audioDecode.Ended() || workers.audioEncode.Ended(); }, kJobPollMs);
        if (workers.audioDecode.Ended()) {
            workers.audioDecode.Close();
            if (!audioRing->endOfStream) break;
        }
        if (workers.audioEncode.Ended()) {
            workers.audioEncode.Close();
            break;
        }
        if (!workers.audioDecode.Exists() && !workers.audioEncode.Exists()) break;
    }
    StopAudioThreads(!BelowStopping(task));
    StoreState(task, TaskState::Ready);
    return true;
}

void TranscodeJob::StopVideoThreads(bool stopped) {
    if (!videoEncoder) return;
    StreamWorkers& workers = WorkersOf(*this);
    WaitForWorkers([&workers] {
        const auto done = [](const JobWorker& w) { return !w.Exists() || w.Ended(); };
        return done(workers.videoDecode) && done(workers.videoEncode);
    }, kWorkerShortWaitMs);
    {
        std::lock_guard<std::recursive_mutex> hold(mutex);
        if (stopped) {
            // A reader that has gone reads nothing more: an encoder would block on its full output.
            KillStreamChildren();
        } else {
            videoEncoder->Finish(1);
            videoEncoder->Finish(0);
        }
    }
    EndWorker(*this, workers.videoDecode, 0);
    EndWorker(*this, workers.videoEncode, 0);
    {
        std::lock_guard<std::recursive_mutex> hold(mutex);
        videoEncoder->Close();
        if (videoSource) videoSource->Close();
    }
    if (audioSources[0]) {
        EndWorker(*this, workers.audioDecode, kWorkerShortWaitMs);
        std::lock_guard<std::recursive_mutex> hold(mutex);
        CloseAudioSources(*this);
    }
    EndWorker(*this, workers.audioEncode, kWorkerShortWaitMs);
    std::lock_guard<std::recursive_mutex> hold(mutex);
    for (CAudioEncoder* encoder : audioEncoders) {
        if (!encoder) continue;
        if (!stopped) encoder->Finish(0);
        encoder->Close();
    }
}

void TranscodeJob::StopAudioThreads(bool stopped) {
    StreamWorkers& workers = WorkersOf(*this);
    {
        std::lock_guard<std::recursive_mutex> hold(mutex);
        for (CAudioEncoder* encoder : audioEncoders) {
            if (!encoder) continue;
            // Finishing would wait for a tool blocked on an output nobody reads any more.
            if (stopped) KillChild(encoder);
            else encoder->Finish(0);
        }
        CloseAudioSources(*this);
    }
    EndWorker(*this, workers.audioDecode, kWorkerShortWaitMs);
    EndWorker(*this, workers.audioEncode, kWorkerShortWaitMs);
    std::lock_guard<std::recursive_mutex> hold(mutex);
    for (CAudioEncoder* encoder : audioEncoders)
        if (encoder) encoder->Close();
}

void TranscodeJob::KillStreamChildren() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    KillChild(videoEncoder);
    for (CVideoSource* source = videoSource; source; source = source->next.get()) KillChild(source);
    for (CAudioSource* source : audioSources) KillChild(source);
    for (CAudioEncoder* encoder : audioEncoders) KillChild(encoder);
}
