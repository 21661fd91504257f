/*
 * Carries out the opening steps of a run on one TranscodeJob: its audio sources, its audio
 * encoders and the output video format. Failures go through Fail, whose false is handed straight
 * back to the caller. job.currentAudioTrack tells the called code which track is meant, so it is
 * set before those calls and put back to 0 after them. SetJobOutputFormat walks the chain that
 * starts at job.videoSource, which must not be null by then.
 */
#include "core/run/job_run_steps.h"

#include "core/job/audio_encoder.h"
#include "core/job/audio_source.h"
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/task_control.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/job/video_source.h"
#include "core/media/color_space.h"

#include <memory>
#include <string>

namespace {

bool Fail(TranscodeJob& job, TaskError code, const char* key, const char* name) {
    SetTaskError(code, job.task);
    job.log.LogMessageFormat(key, name, 1);
    return false;
}

}  // namespace

void ShowRunStatus(const Task& task, const char* text) {
    const int32_t mode = GetEngineHost().taskMode;
    // The two mode texts replace the caller's text and are sent even in a test phase, because
    // testPhase is looked at only in the other modes.
    if (mode == static_cast<int32_t>(TaskMode::Benchmark)) text = "benchmarking";
    else if (mode == static_cast<int32_t>(TaskMode::Streaming)) text = "streaming";
    else if (task.testPhase) return;
    SendHostEvent(HostEvent::StatusText, HostArg(text));
}

bool OpenJobAudioSources(TranscodeJob& job, int type, int count) {
    int opened = 0;
    bool ok = true;
    // At most two tracks are opened, whatever count says.
    for (int track = 0; track < count && track < 2 && ok; ++track) {
        job.currentAudioTrack = track;
        std::unique_ptr<CAudioSource> source = CreateAudioSource(type);
        if (!source) {
            ok = Fail(job, TaskError::AudioSource, "SOURCE_FAIL", "audio source");
            break;
        }
        source->feed = GetPrefInt("overall.decoding.feed") != 0;
        source->Prepare(&job);
        if (!source->Open(&job)) {
            ok = Fail(job, TaskError::AudioSource, "SOURCE_FAIL", source->GetName());
            break;
        }
        source->SetRange(&job);
        source->SetDecoderPriority();
        // The job takes ownership only of a source that opened; on an earlier break the unique_ptr
        // destroys it and the slot stays as it was.
        job.audioSources[track] = source.release();
        ++opened;
    }
    // Sources opened before a failure stay in the job and are counted: when track 1 fails,
    // audioTracks is 1 and the result false.
    job.audioTracks = opened;
    job.currentAudioTrack = 0;
    return ok;
}

bool PrepareJobAudioEncoder(TranscodeJob& job, CAudioEncoder* encoder) {
    if (!encoder) return Fail(job, TaskError::AudioEncoder, "ERROR_LOADING", "audio encoder");
    if (!encoder->IsSampleRateSupported(static_cast<int>(job.audioFormat.sampleRate)))
        return Fail(job, TaskError::AudioFormat, "INVALID_SAMPLE_RATE", encoder->GetName());
    // The command names the output's file ("DestFileAudio" of the current
    // output): the second output must not be prepared onto the first one's file.
    job.currentAudioTrack = encoder == job.audioEncoders[1] ? 1 : 0;
    // Prepare is skipped when AcceptFormat refuses; both refusals end in the same error, after the
    // track is reset.
    const bool prepared = encoder->AcceptFormat(0) && encoder->Prepare(&job);
    job.currentAudioTrack = 0;
    if (!prepared) return Fail(job, TaskError::AudioFormat, "INCORRECT_SETTINGS", encoder->GetName());
    return true;
}

bool OpenJobAudioOutput(TranscodeJob& job, int j) {
    CAudioEncoder* encoder = job.audioEncoders[j];
    if (!encoder) return Fail(job, TaskError::AudioEncoder, "ERROR_LOADING", "audio encoder");
    job.log.LogMessageFormat("LOAD_ENCODER", encoder->GetName());
    job.currentAudioTrack = j;
    // The file name depends on the current track, so the track must be set first.
    job.audioOutputFiles[j] = GetVariable(job.task, &job, "DestFileAudio");
    const std::string command = ExpandCommandLine(&job, encoder->commandText.c_str(), job.task);
    // An empty template is passed as null, not as an empty command.
    const bool opened = encoder->Open(job.audioOutputFiles[j].c_str(), job.task,
                                      encoder->commandText.empty() ? nullptr : command.c_str());
    job.currentAudioTrack = 0;
    return opened || Fail(job, TaskError::AudioEncoder, "ERROR_LOADING", encoder->GetName());
}
void SetJobOutputFormat(TranscodeJob& job) {
    CVideoSource* source = job.videoSource;
    VideoFormat& out = job.format;
    if (job.videoApplicator == 2 || job.videoApplicator == 3) {
        out.colorSpace = job.colorSpace;
    } else {
        for (CVideoSource* s = source; s; s = s->next.get()) {
            if (s->format.aspectNum == 0) {
                s->format.aspectNum = out.aspectNum;
                s->format.aspectDen = out.aspectDen;
            }
        }
        if (job.videoSourceType == VideoSourceAvisynth) {
            out.width = source->format.width;
            out.height = source->format.height;
            out.colorSpace = source->format.colorSpace;
        }
        out.colorSpace = GetPrefInt("overall.video.csp") ? job.colorSpace : source->format.colorSpace;
        out.fpsNum = source->format.fpsNum;
        out.fpsDen = source->format.fpsDen;
        const int fieldOrder = GetPrefInt("overall.video.fieldOrder");
        // A non-zero deinterlacing mode forces 'p' before the field order preference counts.
        // Preference values other than 1 and 2 take the first video stream's scanMode, or 0
        // without streams.
        if (GetPrefInt("videofilter.deint.mode")) out.fieldOrder = 'p';
        else if (fieldOrder == 1) out.fieldOrder = 't';
        else if (fieldOrder == 2) out.fieldOrder = 'b';
        else out.fieldOrder = job.task->videoStreams.empty() ? 0 : job.task->videoStreams.front().scanMode;
    }
    out.frameCount = source->format.frameCount;
    // Doubling the numerator alone doubles the rate: 30000/1001 becomes 60000/1001.
    if (job.stackMode == 5) out.fpsNum *= 2;
    if (job.stackMode == 0) return;
    if (!GetPrefInt("overall.stack.expand")) {
        out.colorSpace = kColorRGB24;  // the parts are composed in RGB
        return;
    }
    const CVideoSource* first = source->next.get();
    // Mode 3 adds the second source's width and the third's height: 640x360 with parts of 320x360
    // and 640x120 gives 960x480. With fewer than three sources the size stays.
    if (job.stackMode == 3 && first && first->next) {
        out.width += first->format.width;
        out.height += first->next->format.height;
    }
    // Three 640x360 sources give 1920x360 in mode 1 and 640x1080 in mode 2.
    for (const CVideoSource* s = first; s && (job.stackMode == 1 || job.stackMode == 2); s = s->next.get()) {
        if (job.stackMode == 1) out.width += s->format.width;
        else out.height += s->format.height;
    }
}
