// TranscodeJob::RunAudio: the audio of a prepared job without video.
#include "core/job/audio_encoder.h"
#include "core/media/audio_ring.h"
#include "core/job/audio_source.h"
#include "core/job/encoder_factory.h"
#include "core/host/engine_host.h"
#include "core/files/file_moves.h"
#include "core/host/host_event.h"
#include "core/run/job_run_steps.h"
#include "core/job/job_mutex.h"
#include "core/threads/job_threads.h"
#include "core/threads/job_worker.h"
#include "core/output/mux_step.h"
#include "core/output/post_tools.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Limit for getting the job mutex back after the wait; when it runs out, Wait logs that and goes
// on.
constexpr int kRetakeLimitMs = 5000;
constexpr int kTempWavRetryMs = 500;

// Runs one audio pass in a fixed order: make the encoders, open the sources and read their
// headers, prepare the encoders and outputs, start the decode and encode workers on the shared
// ring, wait, shut down. If the first encoder reads the source itself, no workers start and Wait
// polls that encoder. Once opening the sources has been tried, success and failure both go through
// ShutDown, which releases what was made.
class AudioJobRun {
public:
    AudioJobRun(TranscodeJob& job, bool preprocess)
        : job_(job), task_(job.task), preprocess_(preprocess), decode_(job.audioDecodeThread),
          encode_(job.audioEncodeThread) {}
    bool Run();

private:
    // Means something only after MakeEncoders has filled slot 0; an empty slot answers false.
    bool ReadsItself() const { return job_.audioEncoders[0] && (job_.audioEncoders[0]->flags & ReadsSource); }
    bool Splitting() const { return GetTaskState(task_) == TaskState::Splitting; }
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

void AudioJobRun::MakeEncoders() {
    // A count of zero or less still makes one encoder, and more than two are cut to the two slots.
    const int outputs = job_.audioOutputs > 0 ? std::min(job_.audioOutputs, 2) : 1;
    for (int j = 0; j < 2; ++j) {
        // Both slots are emptied, even one not used this time, because later loops take a non-null
        // slot as an active encoder.
        delete job_.audioEncoders[j];
        job_.audioEncoders[j] = nullptr;
        if (j >= outputs) continue;
        // The job owns the released pointer from here until ShutDown, or the next MakeEncoders,
        // deletes it.
        job_.audioEncoders[j] = MakeAudioEncoder(preprocess_ ? AudioEncoderNone : job_.audioEncoderType).release();
        if (job_.audioEncoders[j]) job_.audioEncoders[j]->Prepare(nullptr);
    }
}

bool AudioJobRun::OpenSources() {
    if (ReadsItself()) return OpenJobAudioSources(job_, 0, 1);
    const int type =
        preprocess_ && job_.audioSourceType == AudioSourceDefault ? AudioSourceMplayer : job_.audioSourceType;
    // A task that uses an audio file may list no streams and still counts as one. Three tracks
    // wanted with two streams open two sources.
    const int streams = std::max(static_cast<int>(task_->audioStreams.size()), 1);
    return OpenJobAudioSources(job_, type, std::min(std::max(job_.audioTracks, 1), streams));
}

bool AudioJobRun::PrepareEncoders() {
    for (CAudioEncoder* encoder : job_.audioEncoders)
        if (encoder && !PrepareJobAudioEncoder(job_, encoder)) return false;
    return true;
}

bool AudioJobRun::OpenEncoders() {
    for (int j = 0; j < 2; ++j) {
        if (j > 0 && !job_.audioEncoders[j]) continue;
        if (!OpenJobAudioOutput(job_, j)) return false;
        // A preprocessing output is not added to the streams to be muxed.
        if (!preprocess_) {
            job_.audioEncoders[j]->SetPriority(0);
            AddMuxStream(task_, MuxStreamAudio, job_.audioOutputFiles[j], 0);
        }
    }
    return true;
}

void AudioJobRun::Wait() {
    // The job mutex is given up for the long wait so that other jobs can take it, and is taken
    // again before the shutdown.
    ReleaseJobMutex();
    SleepMs(100);
    if (ReadsItself()) {
        // The work is in the condition: UpdateProgress is called until it returns false or the
        // task reaches Stopping.
        while (GetTaskState(task_) < TaskState::Stopping && job_.audioEncoders[0]->UpdateProgress(&task_->audioProgress)) {
        }
    } else {
        while (GetTaskState(task_) < TaskState::Stopping) {
            WaitForWorkers([this] { return decode_.Ended() || encode_.Ended(); }, kJobPollMs);
            if (decode_.Ended()) {
                decode_.Close();
                // A decoder that stopped short leaves a truncated output.
                if (!job_.audioRing->endOfStream) {
                    // Only a task still encoding becomes an error; a state set meanwhile, such as
                    // a split, is kept.
                    if (GetTaskState(task_) == TaskState::Encoding) SetTaskState(task_, TaskState::Error);
                    break;
                }
            }
            // The encoder is the last user of the ring, so its end ends the wait, whatever the
            // decoder is doing.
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

void AudioJobRun::ShutDown() {
    job_.phase = JobFinished;
    AudioRing* ring = job_.audioRing.get();
    const bool atEnd = ring && ring->endOfStream;
    // A split that comes before the end of the stream keeps the source objects for the next part;
    // in other cases they are closed here and deleted at the end.
    const bool closeSources = atEnd || !Splitting();
    if (closeSources) {
        for (CAudioSource* source : job_.audioSources) {
            if (!source) continue;
            source->Close();
            job_.log.LogMessageFormat("UNLOADED", source->GetName());
        }
        if (decode_.Exists() && !decode_.Ended()) {
            for (CAudioSource* source : job_.audioSources) KillChild(source);
        }
        decode_.Close();
    }
    if (atEnd) {
        // Finish comes in two steps: with 1 at the end of the stream, under the job's lock because
        // the encode worker may still be running, and with 0 below, after that worker is closed.
        std::lock_guard<std::recursive_mutex> hold(job_.mutex);
        for (CAudioEncoder* encoder : job_.audioEncoders)
            if (encoder) encoder->Finish(1);
    }
    // After a complete stream the encoder gets the longer wait to finish what is left. If it runs
    // out, the encoders' child processes are killed before the worker is closed.
    if (!encode_.WaitEnded(atEnd ? kWorkerFinishWaitMs : kWorkerShortWaitMs)) {
        if (GetTaskState(task_) == TaskState::Encoding) SetTaskState(task_, TaskState::Error);
        for (CAudioEncoder* encoder : job_.audioEncoders) KillChild(encoder);
    }
    // Must come before the loop below, which deletes the encoders the worker may be using.
    encode_.Close();
    // Tags go straight into the output only when no muxer follows and this is not a preprocessing
    // pass.
    const bool tag = GetPrefInt("overall.output.tag") && !job_.muxer && !preprocess_;
    for (int j = 0; j < 2; ++j) {
        CAudioEncoder*& encoder = job_.audioEncoders[j];
        if (!encoder) continue;
        encoder->Finish(0);
        encoder->Close();
        job_.log.LogMessageFormat("UNLOADED", encoder->GetName());
        // Each output carries the tags, not the first one twice.
        if (tag && !(encoder->flags & TagsItself) && GetTaskState(task_) != TaskState::Error)
            WriteTags(job_.audioOutputFiles[j], task_);
        delete encoder;
        encoder = nullptr;
    }
    if (!GetPrefInt("overall.task.keepTemp"))
        RemoveRegularFile(GetVariable(task_, &job_, "TempFile") + ".wav", kTempWavRetryMs);
    if (decode_.Exists()) {
        // A split part's decoder would go on for the next part; the run ends here, so it ends with it.
        for (CAudioSource* source : job_.audioSources) KillChild(source);
        decode_.Close();
    }
    // Deleting waits until here because the decode worker may use the sources until it is closed.
    if (closeSources) {
        for (CAudioSource*& source : job_.audioSources) {
            delete source;
            source = nullptr;
        }
    }
}

// True means the pass went through to its shutdown, not that it succeeded; failures are left in
// the task's state and error.
bool AudioJobRun::Run() {
    if (!task_) return false;
    job_.replayGain = preprocess_ || GetPrefInt("overall.audio.replayGain");
    if (task_->audioStreams.empty() && !(task_->flags & TaskUsesAudioFile)) {
        SetTaskError(TaskError::AudioFormat, task_);
        return false;
    }
    MakeEncoders();
    // An encoder that reads the source itself takes no samples from the ring, so a split task is
    // refused before any source is opened.
    if (GetEngineHost().taskMode == static_cast<int32_t>(TaskMode::Split) && ReadsItself()) {
        SetTaskError(TaskError::NothingToEncode, task_);
        job_.log.LogMessage("split_error", 1);
        return false;
    }
    job_.phase = JobNaming;
    job_.outputFile = GetVariable(task_, &job_, "DestFileAudio");
    job_.phase = JobEncoding;
    task_->audioProgress = AudioProgress();
    ShowRunStatus(*task_, preprocess_ ? "preprocessing" : "transcoding_audio");
    // A stop given while the sources opened stands: the pass ends here.
    bool ready = OpenSources() && SetTaskEncodingUnlessEnded(task_);
    if (ready) {
        task_->audioProgress.duration = job_.duration ? job_.duration : task_->duration;
        for (CAudioSource* source : job_.audioSources) {
            if (!source) continue;
            if (!source->ReadHeader(&job_)) {
                // Without its header the samples could not be described to the encoders.
                SetTaskError(TaskError::AudioSource, task_);
                job_.log.LogMessageFormat("SOURCE_FAIL", source->GetName(), 1);
                break;
            }
            source->StartCapture();
        }
        // Catches both a failed header, which left the loop early, and an empty first slot, whose
        // header is needed next.
        ready = task_->error == TaskError::None && job_.audioSources[0];
    }
    if (ready) {
        // The format comes from the first source's header, so it is set after the headers are read
        // and before the encoders are prepared.
        job_.SetAudioFormat(job_.audioSources[0]->header);
        ready = PrepareEncoders() && OpenEncoders();
    }
    if (ready && !job_.audioRing && !ReadsItself()) {
        SetTaskError(TaskError::AudioEncoder, task_);
        ready = false;
    }
    if (ready) {
        // An encode worker that already exists is not started twice, and the ring is not cleared
        // under it.
        if (!ReadsItself() && !encode_.Exists()) {
            AudioRing& ring = *job_.audioRing;
            ring.toAudioEncoders = true;
            ring.route = 0;
            // The ring is routed and emptied before either worker starts, since both use it from
            // then on.
            ring.Clear();
            encode_.Start(AudioEncodeThread, &job_, true);
            decode_.Start(AudioDecodeThread, &job_, false);
        }
        task_->startTime = GetTime();
        Wait();
    }
    // Runs after failed steps too, so it has to cope with empty slots, a missing ring and workers
    // that never started.
    ShutDown();
    return true;
}

}  // namespace

bool TranscodeJob::RunAudio(bool preprocess) { return AudioJobRun(*this, preprocess).Run(); }
