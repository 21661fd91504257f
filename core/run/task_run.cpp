/*
 * Takes one queued task through checks, job setup, output naming, encoding, multiplexing and
 * clean-up, and returns the state it ended in. The steps pass their outcome on mainly through the
 * task's state and the job's outputFile, so a failed encoding step still reaches the finishing
 * step, which acts by that state. Outputs are normally written under unfinished names and moved to
 * their final ones after success, which lets clean-up remove only what this run made. The job
 * mutex is taken first and released last, though RunVideo lets go of it while its threads work.
 */
#include "core/run/task_run.h"

#include "core/host/core_strings.h"
#include "core/run/demux_link.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/files/file_moves.h"
#include "core/job/job_format_ids.h"
#include "core/host/host_event.h"
#include "core/job/job_mutex.h"
#include "core/job/muxer.h"
#include "core/output/mux_step.h"
#include "core/output/post_tools.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/run/progress.h"
#include "core/run/option_services.h"
#include "core/files/path_text.h"
#include "core/output/output_policy.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/output/task_cleanup.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/job/video_encoder.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <memory>
#include <string>
#include <vector>

namespace {

bool IsModeOf(TaskMode mode) { return GetEngineHost().taskMode == static_cast<int32_t>(mode); }

// Streams, disc tracks and devices: sources that are no file on disk.
bool SourceNeedsNoFile(const Task& task) {
    switch (JobFormatIdOf(&task)) {
        case FormatNetworkStream:
        case FormatAudioCdTrack:
        case FormatDvdTrack:
        case FormatVcdTrack:
        case FormatCaptureDevice: return true;
        default: return false;
    }
}

void ShowError(const char* key) {
    const char* text = CoreStrings().GetString(key, 0, key);
    SendHostEvent(HostEvent::ErrorMessage, HostArg(text));
}

// Run sets startTime only once encoding is about to begin. The zero left here tells CleanUp that a
// run which failed earlier has no elapsed time to work out.
void ClearRunCounters(Task& task) {
    task.benchElapsed = 0;
    task.progress = 0.0f;
    task.pass = 0;
    task.passes = 0;
    task.startTime = 0;
}

// Video encoders that write no file to finish.
bool WritesNoFile(int32_t videoEncoderType) {
    return videoEncoderType == VideoEncoderImageSequence || videoEncoderType == VideoEncoderFrameDumper ||
           videoEncoderType == VideoEncoderNull;
}

// The file a disc-structure tsMuxeR output is measured at: BDMV/STREAM/00000.m2ts beside the name.
std::string DiscStructureStream(const std::string& output) {
    // With "/" as separator, "out/movie.iso" gives "out/BDMV/STREAM/00000.m2ts"; a bare
    // "movie.iso" has no folder part and gives "BDMV/STREAM/00000.m2ts".
    const char separator = PathSeparator(output);
    const size_t cut = output.rfind(separator);
    const std::string folder = cut == std::string::npos ? std::string() : output.substr(0, cut + 1);
    return folder + "BDMV" + separator + "STREAM" + separator + "00000.m2ts";
}

// Serves a single run: the flags below start false and are not reset. The task is borrowed from
// the caller, the job is owned here.
class TaskRun {
public:
    explicit TaskRun(Task* task) : task_(task) {}
    int32_t Run();

private:
    bool StartChecks();
    bool SetUpJob();
    bool NameOutput();
    void RunAudioOnly();
    void RunWithVideo();
    void Finish();
    bool PlaceOutputs();
    void RecordStatistics(bool finished);
    void CleanUp();
    void RemoveOutputMadeHere();

    Task* task_;
    // The task also holds a plain pointer to this job from SetUpJob on; Run must clear that
    // pointer before the job is destroyed.
    std::unique_ptr<TranscodeJob> job_;
    // The output did not exist once the overwrite policy had run: only then
    // is a file there this run's own to remove.
    bool outputIsOurs_ = false;
    // The outputs are written under unfinished names until the run has finished.
    bool writesUnfinished_ = false;
    // The final names this run moved its finished outputs to.
    std::vector<std::string> placedOutputs_;
    // Set by RunAudioOnly so that CleanUp removes the extracted tracks. RunVideo cleans up its own
    // extraction.
    bool extractedTracks_ = false;
};

// Runs before the job exists. After a false result Run must not call CleanUp, which uses the job
// throughout.
bool TaskRun::StartChecks() {
    task_->error = TaskError::None;
    ClearRunCounters(*task_);
    EnsureHiddenConsole();
    const char* source = task_->source.get();
    // A null or empty source passes this check; only a named file that is absent fails it.
    if (source && *source && !FileExist(source) && !SourceNeedsNoFile(*task_)) {
        SetTaskError(TaskError::SourceMissing, task_);
        return false;
    }
    if (!CheckTempDir()) {
        SetTaskError(TaskError::TempFolder, task_);
        const std::string text = std::string(CoreStrings().GetString("INVALID_TEMP_DIR", 0, "INVALID_TEMP_DIR")) +
                                 ": " + GetPrefString("overall.task.tempdir");
        SendHostEvent(HostEvent::ErrorMessage, HostArg(text.c_str()));
        return false;
    }
    if (task_->audioStreams.empty() && task_->videoStreams.empty()) {
        SetTaskError(TaskError::NoStreams, task_);
        return false;
    }
    return true;
}

// The job is created before anything can fail, because CleanUp follows a failure here and needs
// it.
bool TaskRun::SetUpJob() {
    job_ = std::make_unique<TranscodeJob>(0);
    SetTaskJob(task_, job_.get());
    // The result is judged only after the start hold has ended, so a failed Prepare does not leave
    // the preferences held.
    const int prepared = job_->Prepare(task_, false);
    // The job has read its settings: the host may switch the preferences again.
    EndTaskStartHold();
    if (prepared != 0) {
        // A video job without an encoder that can be made.
        SetTaskError(TaskError::VideoEncoder, task_);
        return false;
    }
    if (!job_->audioEnabled && !job_->videoEnabled) {
        SetTaskError(TaskError::NothingToEncode, task_);
        return false;
    }
    if (!job_->AllocBuffers()) {
        // The threads would meet a missing ring.
        SetTaskError(TaskError::AudioSource, task_);
        return false;
    }
    // Cleared a second time so that the run starts from zero whatever Prepare did to the counters.
    ClearRunCounters(*task_);
    EngineState& state = TheEngineState();
    state.splitMode = GetPrefInt("overall.task.splitMode");
    state.splitLength = GetPrefInt("overall.task.splitParam") * 1000;
    GetEngineHost().taskMode = GetPrefInt("overall.task.mode");
    state.quiet = GetPrefInt("overall.ui.quiet") != 0;
    // Unless the destination is fixed, the name from an earlier run is dropped and NameOutput sets
    // a new one.
    if (!(task_->flags & TaskFixedDest)) task_->destFile.reset();
    return true;
}

bool TaskRun::NameOutput() {
    // A stream has no output file to name or protect. Both output flags stay false, so clean-up
    // does not remove anything under the job's final name.
    if (IsModeOf(TaskMode::Streaming)) return true;
    job_->outputFile = GetOutputFileName(task_, true);
    // The refused name is cleared so that no later step, removal included, works on a file this
    // run may not touch.
    if (CheckOutputWritable(task_, job_->outputFile, task_->next == nullptr) != 0) {
        job_->outputFile.clear();
        return false;
    }
    // Must be asked before anything is written: later the run's own file would make the answer
    // "exists".
    outputIsOurs_ = !FileExist(job_->outputFile.c_str());
    SetString(&task_->destFile, job_->outputFile.c_str());
    // vcdimager's cue sheet names the image it was written beside: that name must be the final one.
    writesUnfinished_ = !(job_->muxer && job_->muxerType == MuxerVcd);
    if (writesUnfinished_) job_->unfinished.Begin(GetPrefString("overall.task.tempdir"));
    if (job_->muxer) {
        job_->muxer->BuildCommand(job_.get(), job_->outputFile);
        // Checked ahead of the encoding, so a missing multiplexer fails the task at once and not
        // after the whole encode.
        if (!job_->muxer->IsInstalled()) {
            SetTaskState(task_, TaskState::Error);
            ShowError("muxer_absent");
            return false;
        }
    }
    return true;
}

// Also serves jobs whose video is copied through the demuxer: the video is only extracted here,
// and the audio is the one part encoded.
void TaskRun::RunAudioOnly() {
    task_->flags |= TaskAudioOnlyJob;
    if (job_->videoEnabled && GetPrefInt("overall.demux.enabled")) {
        // The copied video, extracted for the multiplexer; the files go at clean-up.
        extractedTracks_ = true;
        // Bit 2 asks for the video and bit 1 for the audio, so the video is always extracted and
        // the audio only on request.
        const int flags = GetPrefInt("overall.demux.audio") ? 3 : 2;
        const std::string video =
            ExtractTracks(GetPrefInt("overall.demux.demuxer"), task_, GetPrefString("overall.task.tempdir"), flags);
        AddMuxStream(task_, MuxStreamVideo, video, 0);
    }
    // Nothing is encoded, so the state is set to Encoding by hand: Finish multiplexes only in
    // Encoding or Finishing.
    if (job_->audioCopyMuxed) {
        SetTaskState(task_, TaskState::Encoding);
        AddMuxStream(task_, MuxStreamAudio, task_->source.str(), 0);
        return;
    }
    // A setting of 2 gives one pass; 3 gives two, the first run with preprocess set and the second
    // without.
    const bool prePass = GetPrefInt("audiofilter.volume.normalization") >= 3;
    job_->passes = prePass ? 2 : 1;
    for (job_->pass = 1; job_->pass <= job_->passes; ++job_->pass) {
        const bool preprocess = prePass && job_->pass == 1;
        if (!job_->RunAudio(preprocess) || GetTaskState(task_) == TaskState::Error) {
            job_->log.LogMessage("ERROR_AUDIO");
            // A failed audio pass is a failed task: it is neither finished nor counted as done.
            if (GetTaskState(task_) != TaskState::Stopping && GetTaskState(task_) != TaskState::Skipping)
                SetTaskState(task_, TaskState::Error);
            break;
        }
        if (preprocess) SendHostEvent(HostEvent::RefreshRequest, 2);
    }
    // The loop leaves the counter one past the end, at 3 after two passes; the steps that follow
    // see 1 again.
    job_->pass = 1;
}

// With a video copied by the multiplexer, the source itself becomes the video stream and only
// audio may be encoded here. Otherwise RunVideo does both, encoding the audio during its last
// pass.
void TaskRun::RunWithVideo() {
    task_->flags &= ~TaskAudioOnlyJob;
    // Copied audio is never re-encoded, so a volume pass would have nothing to act on.
    const bool prePass = job_->audioEnabled && !job_->audioCopy &&
                         GetPrefInt("audiofilter.volume.normalization") >= 3;
    if (job_->videoCopyMuxed) {
        AddMuxStream(task_, MuxStreamVideo, task_->source.str(), 0);
        if (prePass) job_->RunAudio(true);
        if (job_->audioCopyMuxed) {
            SetTaskState(task_, TaskState::Encoding);
            AddMuxStream(task_, MuxStreamAudio, task_->source.str(), 0);
        } else if (GetTaskState(task_) < TaskState::Stopping) {
            job_->RunAudio(false);
        }
        return;
    }
    if (prePass) {
        job_->RunAudio(true);
        SendHostEvent(HostEvent::RefreshRequest, 2);
    }
    // Relies on the order of TaskState: a stop or skip given during the volume pass ranks at
    // Stopping or above and keeps the video from starting.
    if (GetTaskState(task_) < TaskState::Stopping) job_->RunVideo();
}

// The order matters: streams are collected, multiplexed and reworked by the tools under the
// unfinished name, then moved, and only then measured and counted.
void TaskRun::Finish() {
    // Decided once, before multiplexing can change the state. PlaceOutputs reads the state again
    // for itself.
    const bool finishing = !WritesNoFile(job_->videoEncoderType) && !IsModeOf(TaskMode::Benchmark) &&
                           !IsModeOf(TaskMode::Streaming) &&
                           (GetTaskState(task_) == TaskState::Encoding || GetTaskState(task_) == TaskState::Finishing);
    if (finishing) {
        // The subtitle has to be added before MuxTask, which works from the streams collected so
        // far.
        if (GetPrefInt("overall.subtitle.mode") == 2 && *task_->subtitle.str())
            AddMuxStream(task_, MuxStreamSubtitle, task_->subtitle.str(), 0);
        if (job_->muxer && job_->container != ContainerRaw) {
            job_->phase = JobNaming;
            if (!task_->testPhase) SendHostEvent(HostEvent::StatusText, HostArg("muxing"));
            // RunVideo left the encoder's own file in outputFile and registered it as a stream, so
            // the target name is worked out anew for the multiplexer.
            job_->outputFile = GetVariable(task_, job_.get(), "DestFile");
            // Leaving here skips the move and the statistics; CleanUp then deals with the files
            // still under unfinished names.
            if (MuxTask(task_, job_->outputFile) != 0) return;
            if (GetPrefInt("overall.container.remux")) RemuxTask(task_, job_->outputFile);
        }
        if (job_->container == ContainerFlv && GetPrefInt("muxer.flvmdi.enabled"))
            RunFlvMetadataTool(task_, job_->outputFile);
        if (GetPrefInt("muxer.atom.enabled")) RunAtomTool(job_->outputFile, std::string());
    }
    if (!PlaceOutputs()) return;
    if (finishing) {
        // In this mode the result is a folder structure, so the size is taken from the stream file
        // inside it.
        if (job_->muxerType == MuxerTsMuxer && GetPrefInt("muxer.tsmuxer.output") > 0)
            job_->outputFile = DiscStructureStream(job_->outputFile);
        task_->videoProgress.outputKB = static_cast<int32_t>(GetFileKB(job_->outputFile.c_str()));
    }
    RecordStatistics(finishing);
}

// False means that a move failed. A run that did not succeed returns true without moving anything,
// and its files wait for CleanUp.
bool TaskRun::PlaceOutputs() {
    const TaskState state = GetTaskState(task_);
    if (state != TaskState::Encoding && state != TaskState::Finishing) return true;
    bool placed = true;
    // The first failed move ends the loop. Files moved before it are already listed in
    // placedOutputs_, so RemoveOutputMadeHere can still find them under their final names.
    for (const auto& [written, file] : job_->unfinished.Names()) {
        if (!IsRegularFile(written)) continue;  // an output this run did not come to write
        if (PlaceFinishedOutput(task_, written, file, task_->next == nullptr) != 0) {
            placed = false;
            break;
        }
        placedOutputs_.push_back(file);
    }
    // Only once they are in place: a run killed before leaves its record for the next start.
    job_->unfinished.End();
    // From here on outputFile is the final name, which Finish measures and the duration check in
    // CleanUp opens.
    job_->outputFile = job_->unfinished.FinalNameOf(job_->outputFile);
    return placed;
}

void TaskRun::RecordStatistics(bool finished) {
    // The size on disk is preferred. When it is unknown or 0 the encoders' byte count stands in:
    // 2048000 bytes count as 2000 KB.
    int64_t sizeKB = finished ? static_cast<int64_t>(GetFileKB(job_->outputFile.c_str())) : 0;
    if (sizeKB <= 0) sizeKB = static_cast<int64_t>(job_->encodedBytes / 1024);
    if (task_->testPhase) return;
    const bool benchmark = IsModeOf(TaskMode::Benchmark);
    // A run that produced nothing is not counted, except a benchmark, which adds its time and
    // speed but no size or output file.
    if (sizeKB <= 0 && !benchmark) return;
    UpdateTaskStats(task_, true);
    RunStats& stats = GetEngineHost().stats;
    if (!benchmark) {
        stats.encodedKB += static_cast<uint32_t>(sizeKB);
        ++stats.outputFiles;
    }
    // A job duration of 0 stands for the whole source, so the task's own duration is added
    // instead.
    stats.durationCount += job_->duration ? job_->duration : task_->duration;
    stats.summedTaskTime += task_->benchElapsed;
    stats.summedSpeed += task_->videoProgress.speed;
    stats.totalElapsed += task_->benchElapsed;
}

// Covers files still under unfinished names, files already moved, and a file written directly
// under its final name.
void TaskRun::RemoveOutputMadeHere() {
    for (const auto& names : job_->unfinished.Names()) RemoveUnfinishedOutput(task_, names.first);
    for (const std::string& file : placedOutputs_) RemoveUnfinishedOutput(task_, file);
    // Written under its final name: a file that was there before this run is the user's, whatever became of the run.
    if (!writesUnfinished_ && outputIsOurs_) RemoveUnfinishedOutput(task_, job_->outputFile);
}

// Also runs after a failed SetUpJob or NameOutput, so it may rely on the job existing but not on
// an output name or a start time.
void TaskRun::CleanUp() {
    job_->phase = JobFinished;
    // RunVideo sets startTime anew in each pass, so after several passes this is the time of the
    // last one.
    if (task_->startTime) task_->benchElapsed = static_cast<int32_t>(GetTime() - task_->startTime);
    StopPreview();
    if (extractedTracks_) CleanupExtractedTracks(task_, !GetPrefInt("overall.demux.keep"));
    task_->DeleteTempFiles(!GetPrefInt("overall.task.keepTemp") && job_->muxer);
    const bool normalMode = IsModeOf(TaskMode::Normal);
    // Covers failed runs only; a stopped or skipped run keeps its partial files unless it was a
    // test or a benchmark.
    if (GetTaskState(task_) == TaskState::Error && normalMode && !GetPrefInt("overall.task.keepUnfinished"))
        RemoveOutputMadeHere();
    // Only a successful task keeps its destination name.
    if (GetTaskState(task_) != TaskState::Encoding && GetTaskState(task_) != TaskState::Finishing) task_->destFile.reset();
    // Applies to successful runs too: a test output goes unless it is to be saved, and a
    // benchmark's always does.
    if ((task_->testPhase && !GetPrefInt("overall.task.testFileSaved")) || IsModeOf(TaskMode::Benchmark))
        RemoveOutputMadeHere();
    // What a failed or stopped run kept stays under its unfinished name.
    job_->unfinished.End();
    // Needs the final name, so it comes after Finish. It can still turn the task to Error, but the
    // removal steps have passed by then and the file stays.
    if (!WritesNoFile(job_->videoEncoderType) && !IsModeOf(TaskMode::Benchmark) && !IsModeOf(TaskMode::Streaming) &&
        !task_->testPhase && job_->stackMode == 0 && GetTaskState(task_) == TaskState::Encoding && job_->videoEnabled) {
        task_->CheckOutputDuration(job_.get());
    }
}

int32_t TaskRun::Run() {
    TakeJobMutex();
    // No job exists yet, so the only thing to give back is the mutex.
    if (!StartChecks()) {
        ReleaseJobMutex();
        return static_cast<int32_t>(TaskState::Error);
    }
    // A failure in either step skips the encoding but not the clean-up below.
    if (SetUpJob() && NameOutput()) {
        job_->phase = JobPrepared;
        job_->log.LogMessageFormat("START_JOB", task_->source.str());
        task_->startTime = GetTime();
        // Copied video with demuxing on counts as audio only, because the demuxer supplies the
        // video and no encoder runs for it.
        const bool audioOnly =
            !job_->videoEnabled || (GetPrefInt("overall.video.copy") && GetPrefInt("overall.demux.enabled"));
        if (audioOnly) RunAudioOnly();
        else RunWithVideo();
        Finish();
    }
    CleanUp();
    // Read after CleanUp, so that an output found too short is returned as Error.
    const int32_t result = static_cast<int32_t>(GetTaskState(task_));
    TheEngineState().currentRunTask = nullptr;
    job_->FreeBuffers();
    // Readers of the progress must not meet the job while it is destroyed.
    SetTaskJob(task_, nullptr);
    job_.reset();
    ReleaseJobMutex();
    return result;
}

}  // namespace

int32_t TranscodeTask(Task* task) {
    // A null task is turned away before the mutex is taken.
    if (!task) return static_cast<int32_t>(TaskState::Error);
    return TaskRun(task).Run();
}
