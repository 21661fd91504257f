// TranscodeJob::RunAudio: the audio of a prepared job without video.
#include "core/audio_encoder.h"
#include "core/audio_ring.h"
#include "core/audio_source.h"
#include "core/encoder_factory.h"
#include "core/engine_host.h"
#include "core/file_moves.h"
#include "core/host_event.h"
#include "core/job_mutex.h"
#include "core/job_threads.h"
#include "core/job_worker.h"
#include "core/mux_step.h"
#include "core/post_tools.h"
#include "core/pref_access.h"
#include "core/task.h"
#include "core/task_control.h"
#include "core/task_queue.h"
#include "core/transcode_job.h"
#include "core/variables.h"
#include "kzcommon/value_utils.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// The encoder type a preprocessing run uses in place of the job's own.
constexpr int kNullAudioEncoder = 25;
constexpr int kPollMs = 500;
constexpr int kRetakeLimitMs = 5000;
constexpr int kFinishWaitMs = 3000;
constexpr int kShortWaitMs = 500;
constexpr int kTempWavRetryMs = 500;

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// One audio run over a job it borrows. Run makes the encoders, opens the sources, reads their
// headers, takes the audio format from the first, then prepares and opens the encoders. Samples
// then pass from the decode thread through the job's ring to the encode thread while Wait polls
// both. ShutDown releases what was opened. Sources and encoders are kept as raw owning pointers in
// the job, so a null slot means nothing to release.
class AudioJobRun {
public:
    AudioJobRun(TranscodeJob& job, bool preprocess)
        : job_(job), task_(job.task), preprocess_(preprocess), decode_(job.audioDecodeThread),
          encode_(job.audioEncodeThread) {}
    bool Run();

private:
    // Judged by the first encoder alone, so it means nothing until MakeEncoders has run. When
    // true, neither the ring nor the two threads are used.
    bool ReadsItself() const { return job_.audioEncoders[0] && (job_.audioEncoders[0]->flags & ReadsSource); }
    bool Splitting() const { return task_->state == TaskState::Splitting; }
    // Records the error on the task as well as in the log; OpenSources and Run read task_->error
    // to decide whether to go on.
    void Fail(TaskError code, const char* key, const char* name) {
        SetTaskError(code, task_);
        job_.log.LogMessageFormat(key, name, 1);
    }
    void MakeEncoders();
    bool OpenSources();
    bool PrepareEncoders();
    bool OpenEncoders();
    void Wait();
    void ShutDown();

    TranscodeJob& job_;
    Task* task_;
    const bool preprocess_;
    JobWorker decode_, encode_;
};

// Encoders left in the job by an earlier run are deleted first, including a second one this run
// does not need.
void AudioJobRun::MakeEncoders() {
    // There are one or two outputs: 0 gives 1, and 5 gives 2.
    const int outputs = job_.audioOutputs > 0 ? std::min(job_.audioOutputs, 2) : 1;
    for (int j = 0; j < 2; ++j) {
        delete job_.audioEncoders[j];
        job_.audioEncoders[j] = nullptr;
        if (j >= outputs) continue;
        job_.audioEncoders[j] = MakeAudioEncoder(preprocess_ ? kNullAudioEncoder : job_.audioEncoderType).release();
        // A first preparation without the job; PrepareEncoders repeats it with the job once the
        // audio format is known.
        if (job_.audioEncoders[j]) job_.audioEncoders[j]->Prepare(nullptr);
    }
}

bool AudioJobRun::OpenSources() {
    const int type = preprocess_ && job_.audioSourceType == 0 ? 1 : job_.audioSourceType;
    // The tracks asked for, limited by the streams the task has, but at least one: 3 tracks with 2
    // streams give 2, and 0 with none give 1. The loop below also stops at two, the number of
    // source slots.
    const int wanted = ReadsItself() ? 1
                                     : std::min<int>(std::max(job_.audioTracks, 1),
                                                     static_cast<int>(std::max<size_t>(task_->audioStreams.size(), 1)));
    int opened = 0;
    for (int track = 0; track < wanted && track < 2; ++track) {
        // Set before the source is made and opened, since the job is how it learns its track; it
        // goes back to 0 after the loop.
        job_.currentAudioTrack = track;
        std::unique_ptr<CAudioSource> source = CreateAudioSource(ReadsItself() ? 0 : type);
        if (!source) {
            Fail(TaskError::AudioSource, "SOURCE_FAIL", "audio source");
            break;
        }
        source->feed = GetPrefInt("overall.decoding.feed") != 0;
        source->Prepare(&job_);
        if (!source->Open(&job_)) {
            Fail(TaskError::AudioSource, "SOURCE_FAIL", source->GetName());
            break;
        }
        source->SetRange(&job_);
        source->SetDecoderPriority();
        // The job takes ownership only after a successful open; until then a failure deletes the
        // source by itself.
        job_.audioSources[track] = source.release();
        ++opened;
    }
    job_.currentAudioTrack = 0;
    // The requested count is replaced by the number really opened.
    job_.audioTracks = opened;
    // A failed second track fails the run even though the first is open; ShutDown releases that
    // one.
    return task_->error == TaskError::None;
}

// Needs job_.audioFormat, so Run calls SetAudioFormat first.
bool AudioJobRun::PrepareEncoders() {
    for (CAudioEncoder* encoder : job_.audioEncoders) {
        if (!encoder) continue;
        encoder->AcceptFormat(0);
        if (!encoder->IsSampleRateSupported(static_cast<int>(job_.audioFormat.sampleRate))) {
            Fail(TaskError::AudioFormat, "INVALID_SAMPLE_RATE", encoder->GetName());
            return false;
        }
        if (!encoder->Prepare(&job_)) {
            Fail(TaskError::AudioFormat, "INCORRECT_SETTINGS", encoder->GetName());
            return false;
        }
    }
    return true;
}

// The first encoder is required, while an empty second slot is simply passed over.
bool AudioJobRun::OpenEncoders() {
    if (!job_.audioEncoders[0]) {
        Fail(TaskError::AudioEncoder, "ERROR_LOADING", "audio encoder");
        return false;
    }
    for (int j = 0; j < 2; ++j) {
        CAudioEncoder* encoder = job_.audioEncoders[j];
        if (!encoder) continue;
        job_.log.LogMessageFormat("LOAD_ENCODER", encoder->GetName());
        // The file name and the command line are both expanded from the job, so the output's index
        // must be in place before them.
        job_.currentAudioTrack = j;
        job_.audioOutputFiles[j] = GetVariable(task_, &job_, "DestFileAudio");
        const std::string command = ExpandCommandLine(&job_, encoder->commandText.c_str(), task_);
        if (!encoder->Open(job_.audioOutputFiles[j].c_str(), task_,
                           encoder->commandText.empty() ? nullptr : command.c_str())) {
            job_.currentAudioTrack = 0;
            Fail(TaskError::AudioEncoder, "ERROR_LOADING", encoder->GetName());
            return false;
        }
        // A preprocessing run's output is not a stream of the final file, so it is not handed to
        // the multiplexer.
        if (!preprocess_) {
            encoder->SetPriority(0);
            AddMuxStream(task_, MuxStreamAudio, job_.audioOutputFiles[j], 0);
        }
    }
    job_.currentAudioTrack = 0;
    return true;
}

// Entered with the job mutex held; it is let go for the length of the encoding and taken again
// before ShutDown.
void AudioJobRun::Wait() {
    ReleaseJobMutex();
    Sleep(100);
    if (ReadsItself()) {
        // The work is in the condition: the loop ends when UpdateProgress answers false or the
        // task stops. The comparison relies on TaskState's order, where Stopping and later values
        // end the wait.
        while (task_->state < TaskState::Stopping && job_.audioEncoders[0]->UpdateProgress(&task_->audioProgress)) {
        }
    } else {
        while (task_->state < TaskState::Stopping) {
            Sleep(kPollMs);
            // A decoder that reached the end of the stream does not end the wait, because the
            // encoder may still have samples in the ring to write.
            if (decode_.Ended()) {
                decode_.Close();
                // A decoder that stopped short leaves a truncated output.
                if (!job_.audioRing->endOfStream) {
                    if (task_->state == TaskState::Encoding) SetTaskState(task_, TaskState::Error);
                    break;
                }
            }
            // Once the encoder has ended nothing empties the ring, so the wait is over even if the
            // decoder still runs.
            if (encode_.Ended()) {
                encode_.Close();
                break;
            }
            if (!decode_.Exists() && !encode_.Exists()) break;
        }
    }
    if (!TakeJobMutexFor(kRetakeLimitMs)) job_.log.Write("Paralell tasks collision", 1);
    if (task_->startTime) task_->benchElapsed = static_cast<int32_t>(GetTime() - task_->startTime);
}

// Also reached after a failed start, so sources, encoders and the ring may each be missing.
void AudioJobRun::ShutDown() {
    job_.phase = JobFinished;
    AudioRing* ring = job_.audioRing.get();
    const bool atEnd = ring && ring->endOfStream;
    // A split that has not reached the end of the stream keeps its sources and its decode worker;
    // any other run gives them up.
    const bool closeSources = atEnd || !Splitting();
    if (closeSources) {
        for (CAudioSource* source : job_.audioSources) {
            if (!source) continue;
            source->Close();
            job_.log.LogMessageFormat("UNLOADED", source->GetName());
        }
        // If closing the sources did not end the decoder, their child processes are killed before
        // its worker is closed.
        if (decode_.Exists() && !decode_.Ended()) {
            for (CAudioSource* source : job_.audioSources) KillChild(source);
        }
        decode_.Close();
    }
    // At the end of the stream the encoders are told to finish before the wait for their thread;
    // the second Finish, with 0, comes once that worker is closed.
    if (atEnd) {
        std::lock_guard<std::recursive_mutex> hold(job_.mutex);
        for (CAudioEncoder* encoder : job_.audioEncoders)
            if (encoder) encoder->Finish(1);
    }
    // The encoder gets 3 seconds to finish a complete stream, but half a second after a stop or
    // failure. Past that its child processes are killed, and a task still encoding becomes an
    // error.
    if (!encode_.WaitEnded(atEnd ? kFinishWaitMs : kShortWaitMs)) {
        if (task_->state == TaskState::Encoding) SetTaskState(task_, TaskState::Error);
        for (CAudioEncoder* encoder : job_.audioEncoders) KillChild(encoder);
    }
    encode_.Close();
    // With a multiplexer the encoder's file is not the final output, so it is not tagged here.
    const bool tag = GetPrefInt("overall.output.tag") && !job_.muxer && !preprocess_;
    // Taken by reference so that the job's own slot is cleared after the delete.
    for (CAudioEncoder*& encoder : job_.audioEncoders) {
        if (!encoder) continue;
        encoder->Finish(0);
        encoder->Close();
        job_.log.LogMessageFormat("UNLOADED", encoder->GetName());
        if (tag && !(encoder->flags & TagsItself) && task_->state != TaskState::Error)
            WriteTags(task_->destFile.str(), task_);
        delete encoder;
        encoder = nullptr;
    }
    if (!GetPrefInt("overall.task.keepTemp"))
        RemoveRegularFile(GetVariable(task_, &job_, "TempFile") + ".wav", kTempWavRetryMs);
    // Deleted this late because the decode thread may use the sources until its worker is closed.
    if (closeSources) {
        for (CAudioSource*& source : job_.audioSources) {
            delete source;
            source = nullptr;
        }
    }
}

// True means the run went through to ShutDown, not that it succeeded; later failures are found in
// the task's error and state. False is for a missing task, no audio, or a split that cannot be
// done.
bool AudioJobRun::Run() {
    if (!task_) return false;
    job_.replayGain = preprocess_ || GetPrefInt("overall.audio.replayGain");
    if (task_->audioStreams.empty() && !(task_->flags & TaskUsesAudioFile)) {
        SetTaskError(TaskError::AudioFormat, task_);
        return false;
    }
    MakeEncoders();
    // An encoder that reads the source itself bypasses the ring, so split mode refuses it. The
    // check must follow MakeEncoders.
    if (GetEngineHost().taskMode == static_cast<int32_t>(TaskMode::Split) && ReadsItself()) {
        SetTaskError(TaskError::NothingToEncode, task_);
        job_.log.LogMessage("split_error", 1);
        return false;
    }
    job_.phase = JobNaming;
    job_.outputFile = GetVariable(task_, &job_, "DestFileAudio");
    job_.phase = JobEncoding;
    task_->audioProgress = AudioProgress();
    const int32_t mode = GetEngineHost().taskMode;
    if (mode == static_cast<int32_t>(TaskMode::Benchmark))
        SendHostEvent(HostEvent::StatusText, HostArg("benchmarking"));
    else if (mode == static_cast<int32_t>(TaskMode::Streaming))
        SendHostEvent(HostEvent::StatusText, HostArg("streaming"));
    else if (!task_->testPhase)
        SendHostEvent(HostEvent::StatusText, HostArg(preprocess_ ? "preprocessing" : "transcoding_audio"));
    bool ready = OpenSources();
    if (ready) {
        // The job's duration comes first, and the task's serves when that is 0.
        task_->audioProgress.duration = job_.duration ? job_.duration : task_->duration;
        SetTaskState(task_, TaskState::Encoding);
        for (CAudioSource* source : job_.audioSources) {
            if (!source) continue;
            if (!source->ReadHeader(&job_)) {
                // Without its header the samples could not be described to the encoders.
                Fail(TaskError::AudioSource, "SOURCE_FAIL", source->GetName());
                break;
            }
            source->StartCapture();
        }
        ready = task_->error == TaskError::None && job_.audioSources[0];
    }
    // Both encoders get the format of the first source's header, and the sample rate is checked
    // before any output is opened.
    if (ready) {
        job_.SetAudioFormat(job_.audioSources[0]->header);
        ready = PrepareEncoders() && OpenEncoders();
    }
    if (ready && !job_.audioRing && !ReadsItself()) {
        SetTaskError(TaskError::AudioEncoder, task_);
        ready = false;
    }
    if (ready) {
        if (!ReadsItself() && !encode_.Exists()) {
            // The ring is routed and emptied before either thread starts, so the encoder cannot
            // meet samples or an end mark from earlier use.
            AudioRing& ring = *job_.audioRing;
            ring.toAudioEncoders = true;
            ring.route = 0;
            ring.Clear();
            encode_.Start(AudioEncodeThread, &job_, true);
            decode_.Start(AudioDecodeThread, &job_, false);
        }
        task_->startTime = GetTime();
        Wait();
    }
    ShutDown();
    return true;
}

}  // namespace

bool TranscodeJob::RunAudio(bool preprocess) { return AudioJobRun(*this, preprocess).Run(); }
