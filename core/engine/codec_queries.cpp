/*
 * Answers questions about codecs from the preferences, from a trial job or from a briefly created
 * encoder. GetCodecName resolves its item through GetCodecId, which loads a TranscodeJob when the
 * caller leaves the choice open. Texts are copied into thread-local strings before the object that
 * supplied them goes away, so the returned pointers outlive it.
 */
#include "core/engine/codec_queries.h"

#include "core/job/audio_encoder.h"
#include "core/job/encoder_factory.h"
#include "core/tasks/engine_state.h"
#include "core/job/muxer.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/task_scan.h"
#include "core/job/transcode_job.h"
#include "core/job/video_encoder.h"

#include <string>

namespace {

// The web server's threads and the GUI ask at once: each thread keeps its own texts.
thread_local std::string t_codecName;
thread_local std::string t_versionInfo;
thread_local std::string t_mediaInfo;

constexpr int kNone = -1;

// A null task counts as having video, so then the preference alone decides.
bool JobWantsVideo(const Task* task) {
    return GetPrefInt("overall.video.enabled") && (!task || !task->videoStreams.empty());
}

// Only the automatic mode needs a trial job. Any mode other than these two yields kNone, which
// GetCodecName turns into an empty name.
int ChosenMuxer(Task* task) {
    switch (GetPrefInt("overall.container.external")) {
        case MuxingChosen: return GetPrefInt("overall.container.muxer");
        case MuxingAutomatic: {
            TranscodeJob job;
            job.LoadSettings(task, false);
            return job.muxerType;
        }
        default: return kNone;
    }
}

const char* EnumKeyOf(int kind) {
    switch (kind) {
        case CodecKindAudioEncoder: return "overall.audio.encoder";
        case CodecKindVideoFormat: return "overall.video.format";
        case CodecKindVideoEncoder: return "overall.video.encoder";
        case CodecKindContainer: return "overall.container.format";
        case CodecKindMuxer: return "overall.container.muxer";
        default: return nullptr;
    }
}

}  // namespace

// The kinds here are not CodecKind values: 2 means the video encoder, while CodecKindVideoEncoder
// is 3.
int GetEncoderProperty(int kind) {
    Task* defaults = &TheEngineState().queueHead;
    if (kind == 0) {
        std::unique_ptr<CAudioEncoder> encoder = MakeAudioEncoder(GetPrefInt("overall.audio.encoder"));
        if (!encoder) return -1;
        // The audio encoder is prepared before it is asked for anything, here and in
        // GetCodecVersionInfo; the video encoder is asked directly.
        encoder->Prepare(nullptr);
        return encoder->GetBitrate(defaults);
    }
    if (kind == 2) {
        std::unique_ptr<CVideoEncoder> encoder = MakeVideoEncoder(GetPrefInt("overall.video.encoder"));
        return encoder ? encoder->GetBitrate(defaults) : -1;
    }
    return -1;
}

int GetCodecId(int kind, int id, Task* task) {
    switch (kind) {
        case CodecKindAudioEncoder:
        case CodecKindVideoEncoder: {
            // Zero is a valid item, so only a negative id asks for the job's choice.
            if (id >= 0) return id;
            TranscodeJob job;
            const bool audio = kind == CodecKindAudioEncoder;
            // The second argument is true only for an audio query when no video is wanted, for
            // example a task without video streams. A video encoder query passes false.
            job.LoadSettings(task, audio && !JobWantsVideo(task));
            return audio ? job.audioEncoderType : job.videoEncoderType;
        }
        case CodecKindVideoFormat:
        case CodecKindContainer: return GetPrefInt(EnumKeyOf(kind));
        case CodecKindMuxer: return id >= 0 ? id : ChosenMuxer(task);
        default: return kNone;
    }
}

const char* GetCodecName(int kind, int id, Task* task) {
    const char* key = EnumKeyOf(kind);
    if (!key) return t_codecName.c_str();
    const int item = GetCodecId(kind, id, task);
    // A negative item must not reach GetPrefEnumText, where -1 asks for the current item instead
    // of none.
    const char* text = item >= 0 ? GetPrefEnumText(key, item) : nullptr;
    t_codecName = text ? text : "";
    return t_codecName.c_str();
}

const char* GetCodecVersionInfo(int kind, int index) {
    switch (kind) {
        case CodecKindAudioEncoder: {
            std::unique_ptr<CAudioEncoder> encoder = MakeAudioEncoder(index);
            if (encoder) encoder->Prepare(nullptr);
            t_versionInfo = encoder ? encoder->GetVersionInfo(nullptr) : "";
            break;
        }
        case CodecKindVideoEncoder: {
            std::unique_ptr<CVideoEncoder> encoder = MakeVideoEncoder(index);
            t_versionInfo = encoder ? encoder->GetVersionInfo(nullptr) : "";
            break;
        }
        case CodecKindContainer: {
            // The multiplexer belongs to the shared table, so it is held by a plain pointer and
            // not released here. The range check keeps a bad index away from the table.
            CMuxer* muxer = index >= 0 && index < kMuxerCount ? GetMuxer(index) : nullptr;
            t_versionInfo = muxer ? muxer->GetVersionInfo(nullptr) : "";
            break;
        }
        default: break;
    }
    return t_versionInfo.c_str();
}

const char* GetMediaInfoText(int kind, int mode, Task* task) {
    if (kind != 0) return nullptr;
    ScanProbes probes = GetScanProbes();
    if (!probes.mediaInfoReport) return nullptr;
    t_mediaInfo.clear();
    probes.mediaInfoReport(mode, task, &t_mediaInfo);
    // An empty report becomes null, even in a mode where the probe has filled the task.
    return t_mediaInfo.empty() ? nullptr : t_mediaInfo.c_str();
}
