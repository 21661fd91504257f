// TranscodeJob::RunVideo: the video part of a prepared job, pass by pass.
#include "core/job/audio_encoder.h"
#include "core/job/audio_source.h"
#include "core/media/color_space.h"
#include "core/job/encoder_factory.h"
#include "core/run/demux_link.h"
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/run/job_run_steps.h"
#include "core/job/job_mutex.h"
#include "core/job/job_thread_support.h"
#include "core/threads/job_threads.h"
#include "core/threads/job_worker.h"
#include "core/job/muxer.h"
#include "core/output/mux_step.h"
#include "core/prefs/pref_access.h"
#include "core/output/task_cleanup.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/task_scan.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEndCheckMs = 20;
constexpr int kStallLimitMs = 10000;
constexpr uint32_t kHighPriorityClass = 0x80;
constexpr int32_t kMaxStackedSources = 4;

class VideoJobRun {
public:
    explicit VideoJobRun(TranscodeJob& job)
        : job_(job),
          task_(job.task),
          encoder_(job.videoEncoder),
          videoDecode_(job.videoDecodeThread),
          videoEncode_(job.videoEncodeThread),
          audioDecode_(job.audioDecodeThread),
          audioEncode_(job.audioEncodeThread),
          heartbeat_(heartbeatSlot_) {}

    bool Run();

private:
    bool HasAudio() const { return job_.audioEnabled; }
    bool Splitting() const { return GetTaskState(task_) == TaskState::Splitting; }
    // A failed check or step: the code (Error unless Stopping) and the message with a popup.
    void Fail(TaskError code, const char* key, const char* argument = nullptr);
    bool Check();
    // One pass; false when it failed. EndPass shuts down what it started.
    bool RunPass();
    bool OpenSources();
    // The sources of a stack, chained behind the main one (at most four in all).
    void ChainStackSources();
    void Chain(int32_t type, Task* owner);
    bool OpenChainedSources();
    bool OpenAudioSources();
    void RouteAudio();
    // The output name and which side applies the filters, which the encoder's command line reads.
    void SetEncoderInputs();
    // Starts the video encoder; VideoEncoderStarted then completes its start check.
    bool StartVideoEncoder();
    // A lone source feeding a video-only encoder: the encoder can start from
    // the format the scan predicts while the stream header is on its way.
    bool PredictsFormat() const;
    // Starts the encoder from the prefilled source format when the format is
    // predictable; false only when the encoder failed (the task has its error).
    bool StartVideoEncoderAhead();
    // Ends an encoder started ahead, once the source it was started for is given up.
    void DropEncoderStartedAhead();
    // After the stream header: keeps the encoder started ahead when the
    // header gives the format it was started with, else ends it so that it
    // starts afresh with the header's.
    void CheckEncoderStartedAhead();
    bool VideoEncoderStarted();
    void FailVideoEncoderStart();
    bool OpenAudioOutputs();
    // The video threads and the heartbeat, started with the video encoder's
    // start check; the audio threads once the audio encoders have passed theirs.
    bool StartVideoThreads();
    void StartAudioThreads();
    // The separate audio encoders' deferred start checks; false fails the task.
    bool AudioEncodersStarted();
    // One poll period, cut short when a worker ends, so a pass ends soon after its last thread.
    void SleepUntilAWorkerEnds();
    void Wait();
    void EndPass();
    void CloseSources();
    // A split part keeps its sources and decoders for the next one; a new
    // pass, and the end of the run, end them.
    void EndLeftoverSources();
    void FinishAudio();
    void AfterPasses();

    TranscodeJob& job_;
    Task* task_;
    CVideoEncoder* encoder_;
    std::thread heartbeatSlot_;
    JobWorker videoDecode_, videoEncode_, audioDecode_, audioEncode_, heartbeat_;
    bool encodeAudio_ = false;
    bool audioThreads_ = false;  // set by OpenAudioOutputs, read by StartAudioThreads
    bool encoderAhead_ = false;  // the encoder runs, started from the predicted format, and has no frames yet
    VideoFormat predictedFormat_;
    int32_t wantedStackMode_ = 0;
    // The task each chained source decodes; null for a group member without video.
    std::vector<Task*> chainTasks_;
};

void VideoJobRun::Fail(TaskError code, const char* key, const char* argument) {
    SetTaskError(code, task_);
    if (argument) job_.log.LogMessageFormat(key, argument, 1);
    else job_.log.LogMessage(key, 1);
}

bool VideoJobRun::Check() {
    job_.phase = JobEncoding;
    job_.separateAudio = false;
    if (!encoder_) {
        // A video job without an encoder has nothing to write its frames to.
        Fail(TaskError::VideoEncoder, "ENCODER_FAIL", "video encoder");
        return false;
    }
    CMuxer* muxer = job_.muxer;
    if ((encoder_->flags & VideoEncVideoOnly) && HasAudio() && !muxer && job_.container != ContainerRaw) {
        job_.log.LogMessageFormat("video_enc_no_audio", encoder_->GetName(), 1);
        return false;
    }
    const char* audioFormat = job_.audioFormatText.c_str();
    if (HasAudio()) {
        if (GetEngineHost().taskMode == static_cast<int32_t>(TaskMode::Streaming))
            job_.separateAudio = GetPrefInt("overall.streaming.protocol") == 0;
        if (!job_.audioCopy) {
            if (muxer && !muxer->IsFormatSupportedForJob(&job_, audioFormat))
                Fail(TaskError::AudioFormat, "audio_muxer_incompatible");
            job_.separateAudio = muxer ? true : !encoder_->IsFormatSupported(audioFormat);
        } else if (!job_.audioCopyMuxed && !encoder_->IsFormatSupported(audioFormat)) {
            job_.log.LogMessage("video_encoder_copy_audio_error");
            job_.audioCopyMuxed = true;
        }
    }
    if (!encoder_->IsFormatSupported(job_.videoFormatText.c_str()))
        Fail(TaskError::VideoFormat, "video_encoder_unsupport_format");
    if (job_.videoCopy && !GetPrefInt("overall.demux.enabled") && !(encoder_->flags & VideoEncCopyMode))
        Fail(TaskError::VideoFormat, "video_encoder_no_copy_mode");
    if (muxer) {
        if (!muxer->IsFormatSupportedForJob(&job_, job_.containerText.c_str()))
            Fail(TaskError::VideoFormat, "muxer_unsupport_container");
        else if (HasAudio() && !muxer->IsFormatSupportedForJob(&job_, audioFormat))
            Fail(TaskError::AudioFormat, "audio_muxer_incompatible");
        else if (!muxer->IsFormatSupportedForJob(&job_, job_.videoFormatText.c_str()))
            Fail(TaskError::VideoFormat, "video_muxer_incompatible");
    } else if (job_.container != ContainerNone && job_.container != ContainerRaw &&
               !encoder_->IsFormatSupported(job_.containerText.c_str())) {
        Fail(TaskError::VideoFormat, "video_encoder_unsupport_container");
    }
    return GetTaskState(task_) != TaskState::Error;
}

void VideoJobRun::RouteAudio() {
    CVideoSource* source = job_.videoSource;
    if (!encodeAudio_) {
        source->carriesAudio = false;
        encoder_->takesAudio = false;
        encoder_->takesVideo = job_.videoSourceType != VideoSourceNoDecoding;
        encoder_->audioSeparate = !job_.audioCopy;
        return;
    }
    // Set on every pass: a first pass without sound leaves its own value behind.
    encoder_->audioSeparate = job_.separateAudio;
    if (job_.audioSourceType == AudioSourceDefault) {
        source->carriesAudio = true;
        if (job_.videoSourceType == VideoSourceNoDecoding) {
            encoder_->takesVideo = false;
            if (job_.separateAudio) encoder_->returnsAudio = true;
            else encoder_->takesAudio = false;
        } else {
            encoder_->takesVideo = true;
            encoder_->takesAudio = !(task_->flags & TaskUsesAudioFile);
            encoder_->returnsAudio = false;
            if (job_.muxer) encoder_->audioSeparate = job_.separateAudio = true;
        }
        return;
    }
    source->carriesAudio = false;
    encoder_->takesAudio = !job_.separateAudio;
    encoder_->takesVideo = job_.videoSourceType != VideoSourceNoDecoding;
}

bool VideoJobRun::OpenAudioSources() {
    if (!encodeAudio_ || job_.audioSourceType == AudioSourceDefault) return true;
    const int wanted = task_->flags & TaskUsesAudioFile ? 1 : static_cast<int>(task_->audioStreams.size());
    return OpenJobAudioSources(job_, job_.audioSourceType, std::min(wanted, job_.audioTracks));
}

// Steps of one pass up to opened sources; the fallback to the next decoder
// type is bounded (each type once) and ends when the task is stopped.
bool VideoJobRun::OpenSources() {
    VideoSourceFallback fallback;
    for (;;) {
        task_->audioProgress = AudioProgress();
        task_->videoProgress = VideoProgress();
        task_->videoProgress.duration = job_.duration ? job_.duration : task_->duration;
        std::unique_ptr<CVideoSource> source = CreateVideoSource(job_.videoSourceType);
        encoder_->returnsAudio = false;
        bool opened = false;
        SourceFailStep failStep = SourceFailStep::Open;
        if (source) {
            job_.videoSource = source.release();
            ChainStackSources();
            task_->videoProgress.outputKB = task_->audioProgress.outputKB = 0;
            PairAudioWithVideoSource(*job_.videoSource, job_, encodeAudio_);
            RouteAudio();
            PrefillVideoSource(*job_.videoSource, *task_, job_, job_.videoSource->carriesAudio);
            job_.stackedSources = 0;
            // The audio decoders start and pass their start checks while the
            // video decoder does: neither reads what the other sets up.
            std::future<bool> audio = std::async(std::launch::async, [this] { return OpenAudioSources(); });
            // The encoder starts while the decoder opens its input; the header then confirms its format.
            if (!StartVideoEncoderAhead()) {
                audio.get();
                CloseSources();
                return false;
            }
            const bool started = job_.videoSource->OpenVideo(task_, &job_);
            opened = started && job_.videoSource->ReadHeader(&job_);
            const bool audioOk = audio.get();
            opened = opened && audioOk;
            failStep = !audioOk ? SourceFailStep::AudioSources : started ? SourceFailStep::Header : SourceFailStep::Open;
        }
        if (opened) return true;
        DropEncoderStartedAhead();
        if (job_.videoSource) {
            job_.videoSource->Close();
            LogSourceFailure(job_.log, *job_.videoSource, failStep);
        }
        CloseSources();
        const int next = fallback.Next(job_.videoSourceType, *task_, &job_.audioSourceType);
        if (next < 0) {
            if (task_->error == TaskError::None) SetTaskError(TaskError::VideoSource, task_);
            return false;
        }
        job_.videoSourceType = next;
    }
}

void VideoJobRun::Chain(int32_t type, Task* owner) {
    if (static_cast<int32_t>(chainTasks_.size()) >= kMaxStackedSources - 1) return;
    std::unique_ptr<CVideoSource> source = CreateVideoSource(type);
    if (!source) return;
    CVideoSource* last = job_.videoSource;
    while (last->next) last = last->next.get();
    last->next = std::move(source);
    chainTasks_.push_back(owner);
}

void VideoJobRun::ChainStackSources() {
    chainTasks_.clear();
    job_.stackMode = wantedStackMode_;
    if (job_.stackMode != 0) {
        const char* stackFile = GetPrefString("overall.stack.file");
        if (stackFile && *stackFile) {
            if (!job_.stackTask && (job_.stackTask = AllocTask(stackFile))) ScanTask(job_.stackTask, false);
            Task* stack = job_.stackTask;
            if (stack && !stack->videoStreams.empty()) {
                stack->flags |= TaskOwnGeometry;
                task_->GetOutputSize(&stack->targetWidth, &stack->targetHeight);
                Chain(job_.ChooseVideoSource(stack), stack);
            }
        } else if (task_->videoStreams.size() > 1) {
            for (size_t i = 1; i < task_->videoStreams.size(); ++i) Chain(job_.videoSourceType, task_);
        } else if (task_->group != 0) {
            for (Task* member = GetNextTask(task_); member && member->group == task_->group; member = GetNextTask(member)) {
                ScanTask(member, false);
                Chain(job_.videoSourceType, member->videoStreams.empty() ? nullptr : member);
            }
        } else {
            job_.stackMode = 0;
        }
    }
    job_.stackCount = 1 + static_cast<int32_t>(chainTasks_.size());
    if (job_.stackCount == 1) job_.stackMode = 0;
    if (job_.stackMode == 3 && job_.stackCount < kMaxStackedSources) job_.stackMode = 1;
}

bool VideoJobRun::OpenChainedSources() {
    CVideoSource* main = job_.videoSource;
    size_t index = 0;
    for (CVideoSource* s = main->next.get(); s; s = s->next.get(), ++index) {
        Task* owner = chainTasks_[index];
        if (!owner) continue;
        PrefillVideoSource(*s, *owner, job_, false);
        s->format.colorSpace = main->format.colorSpace;
        s->sourceAppliesFilters = main->sourceAppliesFilters;
        if (owner == task_) ++job_.stackedSources;
        s->OpenVideo(owner, &job_);
        s->SetDecoderPriority();
    }
    index = 0;
    for (CVideoSource* s = main->next.get(); s; s = s->next.get(), ++index) {
        if (!chainTasks_[index] || s->ReadHeader(&job_)) continue;
        for (CVideoSource* t = main; t; t = t->next.get()) {
            t->StopCapture();
            t->Close();
            if (t == s) break;
        }
        SetTaskError(TaskError::VideoSource, task_);
        return false;
    }
    return true;
}

void VideoJobRun::SetEncoderInputs() {
    CVideoSource* source = job_.videoSource;
    job_.outputFile = GetVariable(task_, &job_, "DestFile");
    encoder_->appliesVideoFilters =
        !(source->SupportsVideoFilters() && encoder_->takesVideo && job_.videoApplicator != 1);
    encoder_->appliesAudioFilters = !(source->SupportsAudioFilters() && encoder_->takesAudio);
}

bool VideoJobRun::StartVideoEncoder() {
    if (!encoder_->Open(&job_)) {
        Fail(TaskError::VideoEncoder, "ENCODER_FAIL", encoder_->GetName());
        return false;
    }
    job_.log.LogMessageFormat("LOADED", encoder_->GetName());
    if (!encoder_->Prepare(&job_)) {
        Fail(TaskError::VideoEncoder, "INCORRECT_SETTINGS", encoder_->GetName());
        return false;
    }
    const char* commandTemplate = encoder_->GetCommandLine();
    job_.log.LogMessageFormat("LOAD_ENCODER", encoder_->GetName());
    const std::string command =
        commandTemplate ? ExpandCommandLine(&job_, commandTemplate, task_) : std::string();
    if (!encoder_->Launch(command.c_str())) {
        FailVideoEncoderStart();
        return false;
    }
    return true;
}

bool VideoJobRun::PredictsFormat() const {
    const CVideoSource* source = job_.videoSource;
    return source && !source->next && job_.stackMode == 0 && (encoder_->flags & VideoEncVideoOnly) &&
           encoder_->takesVideo && !encoder_->takesAudio && !encoder_->returnsAudio;
}

// What the encoder's command line is built from; rates compare as fractions.
bool SameEncoderFormat(const VideoFormat& a, const VideoFormat& b) {
    return a.colorSpace == b.colorSpace && a.width == b.width && a.height == b.height && a.fieldOrder == b.fieldOrder &&
           static_cast<int64_t>(a.fpsNum) * b.fpsDen == static_cast<int64_t>(b.fpsNum) * a.fpsDen &&
           a.aspectNum == b.aspectNum && a.aspectDen == b.aspectDen && a.frameCount == b.frameCount;
}

bool VideoJobRun::StartVideoEncoderAhead() {
    encoderAhead_ = false;
    if (!PredictsFormat()) return true;
    // The source opens from the job's prepared format (its rate tells FFmpeg
    // whether to change the rate), as without the early start.
    const VideoFormat prepared = job_.format, prefilled = job_.videoSource->format;
    SetJobOutputFormat(job_);
    predictedFormat_ = job_.format;
    bool started = true;
    if (encoder_->SetVideoFormat(&job_.format, nullptr)) {
        SetEncoderInputs();
        started = encoderAhead_ = StartVideoEncoder();
    }
    job_.format = prepared;
    job_.videoSource->format = prefilled;
    return started;
}

void VideoJobRun::DropEncoderStartedAhead() {
    if (!encoderAhead_) return;
    encoderAhead_ = false;
    KillChild(encoder_);
    encoder_->Close();
}

void VideoJobRun::CheckEncoderStartedAhead() {
    if (!encoderAhead_ || SameEncoderFormat(predictedFormat_, job_.format)) return;
    job_.log.Write("The stream header gives another video format than the scan: the video encoder starts again.");
    DropEncoderStartedAhead();
}

bool VideoJobRun::VideoEncoderStarted() {
    if (encoder_->StartHeld()) return true;
    // A tool that ended as a stop or skip came has not failed to start: the task keeps no error.
    if (TaskRunning(task_)) FailVideoEncoderStart();
    return false;
}

void VideoJobRun::FailVideoEncoderStart() {
    job_.log.LogMessageFormat("UNLOADED", encoder_->GetName());
    SetTaskError(TaskError::VideoEncoder, task_);
}

// The audio encoders of the last pass, and whether its audio threads are to
// run; false ends the pass.
bool VideoJobRun::OpenAudioOutputs() {
    audioThreads_ = false;
    if (!encodeAudio_ || job_.audioCopy) return true;
    AudioRing* ring = job_.audioRing.get();
    if (!ring) {
        SetTaskError(TaskError::AudioEncoder, task_);
        return false;
    }
    if (job_.separateAudio) {
        for (int j = 0; j < job_.audioOutputs && j < 2; ++j) {
            // Every output counts: a track that failed would be missing from the file.
            if (!PrepareJobAudioEncoder(job_, job_.audioEncoders[j])) return false;
            // The check runs while samples flow (AudioEncodersStarted).
            job_.audioEncoders[j]->DeferStartCheck();
            if (!OpenJobAudioOutput(job_, j)) return false;
            CAudioEncoder* encoder = job_.audioEncoders[j];
            AddMuxStream(task_, MuxStreamAudio, job_.audioOutputFiles[j].c_str(), 0);
            encoder->SetPriority(kHighPriorityClass);
        }
        const bool fromVideo = job_.audioSourceType == AudioSourceDefault;
        ring->route = !fromVideo ? 0 : job_.videoSourceType == VideoSourceNoDecoding ? 2 : 1;
        ring->toAudioEncoders = true;
    } else if (encoder_->takesAudio) {
        ring->route = job_.audioSourceType == AudioSourceDefault ? 1 : 0;
        ring->toAudioEncoders = false;
    } else {
        return true;
    }
    ring->Clear();
    audioThreads_ = true;
    return true;
}

bool VideoJobRun::StartVideoThreads() {
    if (job_.videoSource && encoder_->takesVideo) {
        FrameRing* ring = job_.frameRing.get();
        if (!ring || !ring->Allocate(GetFrameSize(job_.format.width, job_.format.height, job_.format.colorSpace))) {
            SetTaskError(TaskError::VideoEncoder, task_);
            return false;
        }
        ring->Clear();
        videoDecode_.Start(VideoDecodeThread, &job_, false);
        videoEncode_.Start(VideoEncodeThread, &job_, true);
    }
    if (!(encoder_->flags & VideoEncNoConsole)) heartbeat_.Start(HeartbeatThread, &job_, true);
    return true;
}

bool VideoJobRun::AudioEncodersStarted() {
    if (!encodeAudio_ || job_.audioCopy || !job_.separateAudio) return true;
    for (int j = 0; j < job_.audioOutputs && j < 2; ++j) {
        CAudioEncoder* encoder = job_.audioEncoders[j];
        if (encoder && !encoder->StartHeld()) {
            if (TaskRunning(task_)) Fail(TaskError::AudioEncoder, "ERROR_LOADING", encoder->GetName());
            return false;
        }
    }
    return true;
}

void VideoJobRun::StartAudioThreads() {
    if (!audioThreads_) return;
    audioDecode_.Start(AudioDecodeThread, &job_, false);
    audioEncode_.Start(AudioEncodeThread, &job_, true);
}

void VideoJobRun::SleepUntilAWorkerEnds() {
    WaitForWorkers([this] {
        for (const JobWorker* worker : {&videoDecode_, &videoEncode_, &audioDecode_, &audioEncode_, &heartbeat_})
            if (worker->Ended()) return true;
        return false;
    }, kJobPollMs);
}

void VideoJobRun::Wait() {
    const bool waitsForConsole = encoder_->flags & VideoEncWaitConsole;
    auto noEncoderLeft = [&] {
        return waitsForConsole ? !videoEncode_.Exists() && !heartbeat_.Exists() : !videoEncode_.Exists();
    };
    // The stall check counts from the encoder's start, so an encode side
    // that never stamps is caught as well; a pause starts it afresh.
    int64_t watchedSince = GetTime();
    while (GetTaskState(task_) < TaskState::Stopping) {
        SleepUntilAWorkerEnds();
        if (GetTaskState(task_) == TaskState::Paused) {
            watchedSince = GetTime();
            // A worker that ended is closed after the pause: until then it would end every wait at once.
            SleepMs(kEndCheckMs);
            continue;
        }
        if (!videoDecode_.Exists() && !videoEncode_.Exists() && !audioDecode_.Exists() && !audioEncode_.Exists() &&
            !heartbeat_.Exists())
            break;
        FrameRing* frames = job_.frameRing.get();
        // Once the input has ended the flush has a bound of its own.
        const bool watched = frames && !frames->encoderDone && (videoEncode_.Exists() || heartbeat_.Exists());
        const int64_t lastSign = std::max(static_cast<int64_t>(frames ? frames->heartbeat.load() : 0), watchedSince);
        if (watched && GetTime() - lastSign > kStallLimitMs) {
            // A hung encoder leaves a truncated file: that is a failure, not a finished task.
            job_.log.Write("Encoder stalled for more than 10 seconds.");
            if (GetTaskState(task_) == TaskState::Encoding) SetTaskError(TaskError::VideoEncoder, task_);
            break;
        }
        if (heartbeat_.Ended()) {
            heartbeat_.Close();
            if ((HasAudio() && !audioEncode_.Exists()) || !videoEncode_.Exists()) break;
        }
        if (videoDecode_.Ended()) {
            videoDecode_.Close();
            if (!Splitting()) {
                for (CVideoSource* s = job_.videoSource; s; s = s->next.get()) s->Close();
            }
            if (frames && !frames->endOfStream) {
                if (GetTaskState(task_) == TaskState::Encoding) SetTaskState(task_, TaskState::Error);
                break;
            }
        }
        if (videoEncode_.Ended()) {
            task_->benchElapsed = static_cast<int32_t>(GetTime() - task_->startTime);
            videoEncode_.Close();
            // A decoder that has delivered its last frame may still be ending (it
            // waits for the job's lock while the encoder flushes): that is no early end.
            if (videoDecode_.Exists() && !(frames && frames->endOfStream)) {
                job_.log.Write("Encoder terminated unexpectedly.");
                if (GetTaskState(task_) == TaskState::Encoding) SetTaskError(TaskError::VideoEncoder, task_);
            }
            if (!audioEncode_.Exists()) break;
        }
        if (audioDecode_.Ended()) {
            audioDecode_.Close();
            if (!Splitting()) {
                for (CAudioSource* source : job_.audioSources)
                    if (source) source->Close();
            }
            // The samples still in the ring go to the encoder before the pass ends.
            if (noEncoderLeft() && !audioEncode_.Exists()) break;
        }
        if (audioEncode_.Ended()) {
            audioEncode_.Close();
            if (noEncoderLeft()) break;
        }
    }
}

void VideoJobRun::CloseSources() {
    for (CVideoSource* s = job_.videoSource; s; s = s->next.get()) s->Close();
    for (CAudioSource*& source : job_.audioSources) {
        if (!source) continue;
        source->Close();
        delete source;
        source = nullptr;
    }
    delete job_.videoSource;
    job_.videoSource = nullptr;
}

void VideoJobRun::EndLeftoverSources() {
    if (!videoDecode_.Exists() && !audioDecode_.Exists() && !job_.videoSource) return;
    for (CVideoSource* source = job_.videoSource; source; source = source->next.get()) KillChild(source);
    for (CAudioSource* source : job_.audioSources) KillChild(source);
    videoDecode_.Close();
    audioDecode_.Close();
    CloseSources();
}

void VideoJobRun::FinishAudio() {
    std::lock_guard<std::recursive_mutex> hold(job_.mutex);
    if (!job_.separateAudio) {
        encoder_->Finish(1);
        return;
    }
    for (CAudioEncoder* encoder : job_.audioEncoders)
        if (encoder) encoder->Finish(1);
}

void VideoJobRun::EndPass() {
    // One started ahead for a pass that failed before its frames flowed has nothing to flush.
    DropEncoderStartedAhead();
    if (job_.audioRing) job_.audioRing->syncActive = false;
    if (job_.frameRing) job_.frameRing->syncActive = false;
    job_.phase = JobFinished;
    const bool splitting = Splitting();
    if (!splitting) {
        for (CVideoSource* s = job_.videoSource; s; s = s->next.get()) s->Close();
        for (CAudioSource* source : job_.audioSources)
            if (source) source->Close();
    }
    bool encoderKilled = false;
    if (videoEncode_.Exists()) {
        // At the end of its stream the thread writes what the ring still holds and
        // then finishes the encoder itself. The input closes only once the thread
        // is done with it: a descriptor number taken again meanwhile would get its frames.
        const bool atEnd = job_.frameRing && job_.frameRing->endOfStream;
        if (!videoEncode_.WaitEnded(atEnd ? kWorkerFinishWaitMs : kWorkerShortWaitMs)) {
            KillChild(encoder_);
            encoderKilled = true;
        }
        videoEncode_.Close();
        task_->benchElapsed = static_cast<int32_t>(GetTime() - task_->startTime);
    }
    if (audioEncode_.Exists()) {
        const bool atEnd = job_.audioRing && job_.audioRing->endOfStream;
        if (atEnd) FinishAudio();
        if (!audioEncode_.WaitEnded(atEnd ? kWorkerFinishWaitMs : kWorkerShortWaitMs)) {
            FinishAudio();
            if (job_.separateAudio) {
                for (CAudioEncoder* encoder : job_.audioEncoders) KillChild(encoder);
            } else {
                KillChild(encoder_);
                encoderKilled = true;
            }
        }
        audioEncode_.Close();
    }
    if (heartbeat_.Exists() && !heartbeat_.Ended()) {
        KillChild(encoder_);
        encoderKilled = true;
    }
    heartbeat_.Close();
    if (!encoderKilled) encoder_->Finish(0);
    job_.encodedBytes = encoder_->outputBytes;
    for (CAudioEncoder* encoder : job_.audioEncoders)
        if (encoder) job_.encodedBytes += encoder->outputBytes;
    encoder_->Close();
    if (!splitting) {
        if (videoDecode_.Exists() && !videoDecode_.Ended()) {
            for (CVideoSource* s = job_.videoSource; s; s = s->next.get()) KillChild(s);
        }
        if (audioDecode_.Exists() && !audioDecode_.Ended()) {
            for (CAudioSource* source : job_.audioSources) KillChild(source);
            for (CVideoSource* s = job_.videoSource; s; s = s->next.get()) KillChild(s);
        }
        videoDecode_.Close();
        audioDecode_.Close();
        CloseSources();
    }
    job_.log.LogMessageFormat("UNLOADED", encoder_->GetName());
    for (CAudioEncoder*& encoder : job_.audioEncoders) {
        if (!encoder) continue;
        job_.log.LogMessageFormat("UNLOADED", encoder->GetName());
        encoder->Close();
        delete encoder;
        encoder = nullptr;
    }
    if (!task_->testPhase) SendHostEvent(HostEvent::StatusText, 0);
}

bool VideoJobRun::RunPass() {
    encodeAudio_ = HasAudio() && job_.pass == job_.passes && !job_.audioCopy;
    job_.replayGain = GetPrefInt("overall.audio.replayGain") != 0;
    job_.phase = JobEncoding;
    task_->progress = 0.0f;
    task_->pass = job_.pass;
    task_->passes = job_.passes;
    EndLeftoverSources();
    if (!OpenSources()) return false;
    CVideoSource* source = job_.videoSource;
    source->SetDecoderPriority();
    if (encodeAudio_) {
        for (int j = 0; j < job_.audioOutputs && j < 2; ++j) {
            delete job_.audioEncoders[j];
            job_.audioEncoders[j] = MakeAudioEncoder(job_.audioEncoderType).release();
            if (!job_.audioEncoders[j]) continue;
            job_.audioEncoders[j]->Prepare(nullptr);
            job_.log.LogMessageFormat("LOADED", job_.audioEncoders[j]->GetName());
        }
    }
    if (!OpenChainedSources()) return false;
    // A stop given while the sources opened stands: the pass ends here.
    if (!SetTaskEncodingUnlessEnded(task_)) return false;
    for (CAudioSource* audio : job_.audioSources) {
        if (audio && !audio->ReadHeader(&job_)) {
            SetTaskError(TaskError::AudioSource, task_);
            break;
        }
    }
    if (task_->error != TaskError::None) return false;
    SetJobOutputFormat(job_);
    CheckEncoderStartedAhead();
    for (CVideoSource* s = source; s; s = s->next.get()) s->StartCapture();
    for (CAudioSource* audio : job_.audioSources)
        if (audio) audio->StartCapture();
    if (encodeAudio_ && !encoder_->returnsAudio) {
        const bool fromAudioSource = job_.audioSourceType != AudioSourceDefault && job_.audioSources[0];
        job_.SetAudioFormat(fromAudioSource ? job_.audioSources[0]->header : source->header);
    }
    if (!(job_.audioSourceType == AudioSourceDefault && job_.videoSourceType == VideoSourceNoDecoding) &&
        !encoder_->SetVideoFormat(&job_.format, nullptr)) {
        // The sources run already: the task must not stay Encoding with nothing to finish it.
        Fail(TaskError::VideoEncoder, "INCORRECT_SETTINGS", encoder_->GetName());
        return false;
    }
    ShowRunStatus(*task_, "transcoding");
    SetEncoderInputs();
    if (!encoderAhead_ && !StartVideoEncoder()) return false;
    encoderAhead_ = false;  // from here on the encoder is the pass's, however it was started
    if (encoder_->returnsAudio) job_.SetAudioFormat(encoder_->header);
    // Frames and samples flow while the encoders' start checks run: each
    // check is a wait on a tool that is already running. The task's clock
    // starts with them, so its speed counts the time the checks overlap.
    task_->startTime = GetTime();
    if (!StartVideoThreads()) return false;
    const bool audioOpened = OpenAudioOutputs();
    if (audioOpened) StartAudioThreads();
    if (!VideoEncoderStarted() || !audioOpened || !AudioEncodersStarted()) return false;
    if (GetPrefInt("overall.video.autoSource")) SetPrefInt("overall.video.source", job_.videoSourceType);
    if (GetPrefInt("overall.audio.autoSource")) SetPrefInt("overall.audio.source", job_.audioSourceType);
    SendHostEvent(HostEvent::RefreshRequest, 1);
    job_.phase = JobEncoding;
    ReleaseJobMutex();
    Wait();
    TakeJobMutex();
    return GetTaskState(task_) != TaskState::Error;
}

void VideoJobRun::AfterPasses() {
    job_.pass = 1;
    AddMuxStream(task_, MuxStreamVideo, job_.outputFile.c_str(), 0);
    if (HasAudio()) {
        if (job_.audioCopyMuxed) {
            if (job_.videoSourceType == VideoSourceNoDecoding) {
                AddMuxStream(task_, MuxStreamAudio, job_.outputFile.c_str(), 0);
            } else if (!task_->audioStreams.empty()) {
                const AudioStreamInfo& stream = task_->audioStreams.front();
                const char* file = *stream.extractedFile.str() ? stream.extractedFile.str() : task_->source.str();
                AddMuxStream(task_, MuxStreamAudio, file, 0);
            }
        } else if (!job_.separateAudio) {
            AddMuxStream(task_, MuxStreamAudio, job_.outputFile.c_str(), 0);
        }
    }
    DeletePassLogFiles(task_, &job_);
    if (job_.audioRing) job_.audioRing->Clear();
    if (job_.frameRing) job_.frameRing->Clear();
}

bool VideoJobRun::Run() {
    if (!task_) return false;
    wantedStackMode_ = job_.stackMode;
    if (!Check()) return false;
    const bool demux = GetPrefInt("overall.demux.enabled") != 0;
    if (demux) {
        const int flags = (GetPrefInt("overall.demux.audio") ? 1 : 0) | (GetPrefInt("overall.demux.video") ? 2 : 0);
        ExtractTracks(GetPrefInt("overall.demux.demuxer"), task_, GetPrefString("overall.task.tempdir"), flags);
    }
    const uint32_t mode = job_.videoMode;
    job_.passes = mode == 3 ? 2 : mode == 4 ? 3 : 1;
    job_.pass = 1;
    bool result = false;
    while (GetTaskState(task_) < TaskState::Stopping && job_.pass <= job_.passes) {
        result = RunPass();
        EndPass();
        ++job_.pass;
    }
    EndLeftoverSources();
    AfterPasses();
    if (demux) CleanupExtractedTracks(task_, !GetPrefInt("overall.demux.keep"));
    return result && GetTaskState(task_) != TaskState::Error;
}

}  // namespace

bool TranscodeJob::RunVideo() { return VideoJobRun(*this).Run(); }
