// TranscodeJob::Prepare: the whole preparation of a job from the preferences,
// in this order: settings, audio delays, times, picture geometry, audio
// outputs, the audio encoder and its bitrate, the video source, mode and
// bitrate, the audio source, and last the video encoder with the multiplexer
// whose container it writes.
#include "core/media/aspect_fraction.h"
#include "core/job/audio_encoder.h"
#include "core/media/color_space.h"
#include "core/job/encoder_factory.h"
#include "core/host/engine_host.h"
#include "core/job/job_format_ids.h"
#include "core/job/muxer.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/tasks/task.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/task_scan.h"
#include "core/job/transcode_job.h"
#include "core/job/video_encoder.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

constexpr int32_t kMaxAutomaticVideoBitrate = 20000;  // kbit/s

bool HasMode(TaskMode mode) { return GetEngineHost().taskMode == static_cast<int32_t>(mode); }

// Video is left out of the geometry for an audio-only job and for a source
// whose type or streams give no picture, unless the type always has one.
bool LeavesVideoOut(const Task* task, bool audioOnly) {
    if (audioOnly) return true;
    if (!task) return false;
    const FileTypeInfo* type = task->fileType;
    const int32_t id = JobFormatIdOf(task);
    if (id == FormatNetworkStream || id == FormatAvisynth || id == FormatDvdTrack || id == FormatVcdTrack) return false;
    return !GetPrefInt("overall.video.enabled") || (type && type->category == CategoryAudio) ||
           task->videoStreams.empty();
}

// A stream without a delay of its own takes "overall.audio.delay1", "...2".
void ApplyAudioDelays(TranscodeJob& job) {
    if (!job.task) return;
    int32_t visited = 0;
    for (AudioStreamInfo& stream : job.task->audioStreams) {
        if (visited >= job.audioTracks) break;
        ++visited;
        if (stream.delay != 0) continue;
        char key[32];
        std::snprintf(key, sizeof key, "overall.audio.delay%d", static_cast<int>(visited));
        stream.delay = GetPrefInt(key);
    }
    if (visited > 0) job.audioTracks = visited;
}

// The job's duration over the task and its join group, each member scanned
// first so its duration is known; 0 encodes to the end.
int32_t JoinedDuration(Task& task) {
    ScanTask(&task, false);
    int64_t sum = task.duration;
    for (Task* next = GetNextTask(&task); next && next->group == task.group; next = GetNextTask(next)) {
        ScanTask(next, false);
        sum += next->duration;
    }
    return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

void SetTimes(TranscodeJob& job) {
    Task* task = job.task;
    job.startTime = task && task->begin ? task->begin : GetPrefInt("overall.decoding.startTime");
    job.duration = 0;
    if (task && task->testPhase) {
        job.startTime += GetPrefInt("overall.task.testPhasePos");
        job.duration = GetPrefInt("overall.task.testPhaseDuration");
        return;
    }
    if (task) {
        if (task->end > task->begin) {
            job.duration = task->end - task->begin;
        } else if (task->begin && !task->end) {
            // A begin past the known end leaves nothing to cut: encode to the end.
            job.duration = task->duration > task->begin ? task->duration - task->begin : 0;
        } else if (task->group && job.stackMode == 0) {
            job.duration = JoinedDuration(*task);
        }
    }
    const int32_t limit = GetPrefInt("overall.decoding.duration");
    if (limit && (limit < job.duration || job.duration == 0)) job.duration = limit;
}

bool RateAbove(int32_t num, int32_t den, int32_t otherNum, int32_t otherDen) {
    return int64_t(num) * otherDen > int64_t(otherNum) * den;
}

void SetFrameRate(TranscodeJob& job, const VideoStreamInfo& stream) {
    VideoFormat& f = job.format;
    f.fpsNum = stream.fpsNum;
    f.fpsDen = stream.fpsDen;
    if (job.videoApplicator != 1 && GetPrefInt("videofilter.frame.enabled") && !job.videoCopy) {
        const Task& task = *job.task;
        const int32_t fps = GetPrefInt("videofilter.frame.fps"), scale = GetPrefInt("videofilter.frame.fpsScale");
        if (task.fpsNum && task.fpsDen) {
            f.fpsNum = static_cast<int32_t>(task.fpsNum);
            f.fpsDen = static_cast<int32_t>(task.fpsDen);
        } else if (fps && scale) {
            f.fpsNum = fps;
            f.fpsDen = scale;
        }
        const bool streamRate = stream.fpsNum > 0 && stream.fpsDen > 0;
        if (GetPrefInt("videofilter.frame.decreaseOnly") && streamRate && f.fpsDen > 0 &&
            RateAbove(f.fpsNum, f.fpsDen, stream.fpsNum, stream.fpsDen)) {
            f.fpsNum = stream.fpsNum;
            f.fpsDen = stream.fpsDen;
        }
    }
    // A rate with a 0 part would stop every encoder that is told it.
    if (f.fpsNum <= 0 || f.fpsDen <= 0) {
        f.fpsNum = 25;
        f.fpsDen = 1;
    }
}

void SetPixelAspect(TranscodeJob& job, const VideoStreamInfo& stream) {
    VideoFormat& f = job.format;
    const double ownRatio = f.height ? double(f.width) / f.height : 0.0;
    const int32_t arNum = GetPrefInt("overall.video.arNum"), arDen = GetPrefInt("overall.video.arDen");
    AspectInfo info{f.width, f.height, ownRatio};
    switch (GetPrefInt("overall.video.ar")) {
    case 0:
        if (stream.darNum > 0 && stream.darDen > 0) info.displayAspect = double(stream.darNum) / stream.darDen;
        GetAspectFraction(info, &f.aspectNum, &f.aspectDen);
        break;
    case 1: GetFraction(stream.pixelAspect, f.aspectNum, f.aspectDen); break;
    case 2:
        if (arNum >= 1 && arDen >= 1) info.displayAspect = double(arNum) / arDen;
        GetAspectFraction(info, &f.aspectNum, &f.aspectDen);
        break;
    case 3:
        f.aspectNum = arNum;
        f.aspectDen = arDen;
        break;
    default: break;
    }
}

void SetGeometry(TranscodeJob& job) {
    const VideoStreamInfo& stream = job.task->videoStreams[0];
    job.task->GetOutputSize(&job.format.width, &job.format.height);
    if (job.videoApplicator == 1) {
        job.format.width = stream.width;
        job.format.height = stream.height;
    }
    // The sources cut an odd last row or column off a subsampled picture in the same way.
    FitToChromaSamples(job.colorSpace, &job.format.width, &job.format.height);
    SetFrameRate(job, stream);
    SetPixelAspect(job, stream);
}

void CountAudioOutputs(TranscodeJob& job) {
    if (!job.task) return;
    const size_t streams = job.task->audioStreams.size();
    if (!job.audioEnabled || streams == 0) job.audioOutputs = 0;
    else if (streams == 1) job.audioOutputs = 1;
}

void PrepareAudioEncoder(TranscodeJob& job) {
    delete job.audioEncoders[0];
    job.audioEncoders[0] = MakeAudioEncoder(job.audioEncoderType).release();
    CAudioEncoder* encoder = job.audioEncoders[0];
    if (encoder) {
        encoder->Prepare(&job);
        job.audioEncoderFlags = encoder->flags;
    }
    const int32_t ratio = GetPrefInt("overall.audio.bitrateRatio");
    const int32_t streamBitrate = job.task && !job.task->audioStreams.empty() ? job.task->audioStreams[0].bitrate : 0;
    if (ratio > 0 && streamBitrate > 0) job.audioBitrate = streamBitrate / 1000 * ratio / 100;
    else job.audioBitrate = encoder ? encoder->GetBitrate(job.task) : 0;
    if (!encoder) return;
    const uint32_t range = encoder->GetBitrateRange();
    const int32_t low = static_cast<int32_t>(range & 0xFFFF), high = static_cast<int32_t>(range >> 16);
    if (low && job.audioBitrate < low) job.audioBitrate = low;
    if (high && job.audioBitrate > high) job.audioBitrate = high;
}

int32_t AutomaticVideoBitrate(const TranscodeJob& job, int32_t bitrate) {
    const Task* task = job.task;
    if (!task) return bitrate;
    switch (GetPrefInt("overall.video.autoBitrate")) {
    case 1: {
        const int64_t ratio = GetPrefInt("overall.video.bitrateRatio");
        const int64_t streamBitrate = task->videoStreams.empty() ? 0 : task->videoStreams[0].bitrate;
        // 64-bit: a 40 Mbit/s stream times a ratio of a few hundred does not fit 32 bits.
        if (streamBitrate > 0) return static_cast<int32_t>(streamBitrate * ratio / 100 / 1000);
        if (task->duration <= 0) return bitrate;
        const int64_t overall = int64_t(task->size) * 8000 / task->duration;
        const int64_t share = overall * ratio / 100;
        return static_cast<int32_t>(share > job.audioBitrate ? share - job.audioBitrate : share);
    }
    case 2: {
        if (task->duration <= 0) return bitrate;
        // Megabytes of 10^6 bytes over milliseconds, times 8 before the division so nothing is lost to it.
        int64_t target = int64_t(GetPrefInt("overall.video.targetSize")) * 8000000 / task->duration;
        target = std::min<int64_t>(target, kMaxAutomaticVideoBitrate);
        if (job.muxer) target = target * 97 / 100;
        return target > job.audioBitrate ? static_cast<int32_t>(target - job.audioBitrate) : bitrate;
    }
    default: return bitrate;
    }
}

void ChooseVideoSettings(TranscodeJob& job) {
    job.videoSourceType = HasMode(TaskMode::Split) ? VideoSourceMencoder : job.ChooseVideoSource();
    job.videoMode = static_cast<uint32_t>(GetPrefInt("overall.video.mode"));
    if (job.videoMode == 1) {
        job.videoBitrate = GetPrefInt("overall.video.quality");
        return;
    }
    job.videoBitrate = AutomaticVideoBitrate(job, GetPrefInt("overall.video.bitrate"));
}

void MakeJobVideoEncoder(TranscodeJob& job) {
    delete job.videoEncoder;
    job.videoEncoder = MakeVideoEncoder(job.videoEncoderType).release();
    if (job.videoEncoder) job.videoEncoder->SetJob(&job);
    job.videoEncoderFlags = job.videoEncoder ? job.videoEncoder->flags : 0;
}

// An encoder that cannot write the audio or the container into its own
// output hands both to the multiplexer the user named.
bool NeedsNamedMuxer(const TranscodeJob& job) {
    if (!GetPrefInt("overall.container.external") || job.muxer || job.container == ContainerNone ||
        job.container == ContainerRaw || job.audioCopy || !job.audioEnabled) {
        return false;
    }
    // An encoder this build lacks writes nothing at all.
    return !job.videoEncoder || !job.videoEncoder->IsFormatSupported(job.audioFormatText.c_str()) ||
           !job.videoEncoder->IsFormatSupported(job.containerText.c_str());
}

// The video encoder, and the multiplexer that takes its output. A
// multiplexer named here constrains the encoder in turn, so the encoder is
// chosen once more for it.
void PrepareVideoEncoder(TranscodeJob& job) {
    delete job.videoEncoder;
    job.videoEncoder = nullptr;
    job.videoEncoderFlags = 0;
    if (!job.videoEnabled) return;
    MakeJobVideoEncoder(job);
    if (NeedsNamedMuxer(job) && !HasMode(TaskMode::Streaming)) {
        job.muxerType = GetPrefInt("overall.container.muxer");
        job.muxer = GetMuxer(job.muxerType);
        if (!job.muxer) job.muxerType = -1;
        const int32_t forMuxer = job.muxer ? job.ChooseVideoEncoder() : job.videoEncoderType;
        if (forMuxer != job.videoEncoderType) {
            job.videoEncoderType = forMuxer;
            MakeJobVideoEncoder(job);
        }
    }
    job.audioCopyMuxed = job.audioCopy && job.muxer;
    job.videoCopyMuxed = job.videoCopy && job.muxer;
    if (job.videoEncoder)
        job.videoEncoder->SetContainer(job.muxer ? job.muxer->GetEncoderContainer(&job)
                                                 : static_cast<int32_t>(job.container));
}

}  // namespace

int TranscodeJob::Prepare(Task* forTask, bool audioOnly) {
    {
        // Another task's preset must not be switched in while the settings are read.
        std::lock_guard<std::recursive_timed_mutex> presetLock(PrefSwitchMutex());
        replayGain = false;
        LoadSettings(forTask, audioOnly);
        task = forTask;
        if (task) tempName.Claim(task->source.str());
        ApplyAudioDelays(*this);
        pass = passes = 1;
        const bool videoLeftOut = LeavesVideoOut(task, audioOnly);
        format = VideoFormat{};
        format.fieldOrder = 'p';
        SetTimes(*this);
        if (!videoLeftOut && task && !task->videoStreams.empty()) SetGeometry(*this);
        CountAudioOutputs(*this);
        if (audioEnabled) PrepareAudioEncoder(*this);
        if (videoEnabled) ChooseVideoSettings(*this);
        audioSourceType = ChooseAudioSource();
        audioCopyMuxed = audioCopy && muxer;
        videoCopyMuxed = videoCopy && muxer;
        PrepareVideoEncoder(*this);
    }
    const bool complete = !videoEnabled || videoEncoder;
    // A job prepared only to answer a question about a running task (which
    // encoder, which multiplexer) leaves that task's state to its own job.
    if (task && (!task->job || task->job == this)) std::atomic_ref<TaskState>(task->state).store(TaskState::Ready);
    if (complete) return 0;
    // No encoder of that type exists: the run must fail before it starts anything.
    log.Write(("No video encoder of type " + FormatInt(videoEncoderType)).c_str());
    if (task && task->job == this) SetTaskError(TaskError::VideoEncoder, task);
    return -1;
}
