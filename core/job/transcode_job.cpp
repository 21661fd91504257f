/*
 * Turns the preferences and a task's streams into the formats, encoders and multiplexer a job runs
 * with. LoadSettings drives the choice; ChooseVideoEncoder and ChooseMuxer depend on each other
 * and pass their answers through videoEncoderType, audioEncoderType and muxerType. Those fields
 * have to be filled in LoadSettings' order, since either method called alone answers for whatever
 * they hold at that moment. The destructor releases what the job owns.
 */
#include "core/job/transcode_job.h"

#include "core/job/audio_encoder.h"
#include "core/job/audio_format_index.h"
#include "core/job/audio_source.h"
#include "core/job/encoder_factory.h"
#include "core/host/engine_host.h"
#include "core/job/muxer.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/tasks/task.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"
#include "core/media/color_space.h"

#include <unistd.h>

namespace {

constexpr int32_t kNoChoice = -1;
constexpr int32_t kStackInset = 4;

// A std::string must not be built from a null pointer, so a missing text becomes an empty one.
std::string CurrentEnumText(const char* key) {
    const char* text = GetPrefEnumText(key, -1);
    return text ? text : "";
}

// The mode belongs to the engine host, not to a job, so it steers the choices of every job in the
// process.
bool IsStreaming() { return GetEngineHost().taskMode == static_cast<int32_t>(TaskMode::Streaming); }

}  // namespace

TranscodeJob::TranscodeJob(int32_t jobIndex) : index(jobIndex) {
    // Capped at two because audioSources and audioEncoders have two slots each: a preference of 5
    // gives 2.
    audioTracks = audioOutputs = GetPrefInt("overall.audio.inputTracks") > 1 ? 2 : GetPrefInt("overall.audio.inputTracks");
    videoApplicator = static_cast<uint32_t>(GetPrefInt("videofilter.generic.applicator"));
    audioApplicator = static_cast<uint32_t>(GetPrefInt("audiofilter.generic.applicator"));
}

// No worker thread is joined here. A std::thread that is still joinable when it is destroyed ends
// the process, so a run has to join its threads before the job goes.
TranscodeJob::~TranscodeJob() {
    // Held while the owned objects go, so no caller finishing an encoder meets
    // a half-deleted one; released before the mutex itself is destroyed.
    std::lock_guard<std::recursive_mutex> hold(mutex);
    if (streamOutput >= 0) close(streamOutput);
    if (stackTask) stackTask->Free();
    stackTask = nullptr;
    delete videoEncoder;
    videoEncoder = nullptr;
    for (CAudioEncoder*& encoder : audioEncoders) {
        delete encoder;
        encoder = nullptr;
    }
    for (CAudioSource*& source : audioSources) {
        delete source;
        source = nullptr;
    }
    delete videoSource;
    videoSource = nullptr;
}

void TranscodeJob::LoadSettings(Task* forTask, bool audioOnly) {
    // Another task's preset must not be switched in while these are read.
    std::lock_guard<std::recursive_timed_mutex> presetLock(PrefSwitchMutex());
    task = forTask;
    audioFormatText = CurrentEnumText("overall.audio.format");
    videoFormatText = CurrentEnumText("overall.video.format");
    containerText = CurrentEnumText("overall.container.format");
    videoFormat = static_cast<uint32_t>(GetPrefInt("overall.video.format"));
    audioSourceType = GetPrefInt("overall.audio.source");
    container = static_cast<uint32_t>(GetPrefInt("overall.container.format"));
    // Cleared first, so that a disabled stream keeps -1 instead of the choice of an earlier load.
    audioEncoderType = videoEncoderType = videoSourceType = kNoChoice;

    videoEnabled = !audioOnly && GetPrefInt("overall.video.enabled") && (!task || !task->videoStreams.empty());
    // A separate audio file counts as audio even when the task itself lists no audio stream.
    audioEnabled = GetPrefInt("overall.audio.enabled") &&
                   (!task || !task->audioStreams.empty() || (task->flags & TaskUsesAudioFile));
    audioCopy = GetPrefInt("overall.audio.copy") != 0;
    videoCopy = GetPrefInt("overall.video.copy") != 0;
    stackMode = GetPrefInt("overall.stack.mode");
    stackCount = 2;
    const int32_t csp = GetPrefInt("overall.video.csp");
    // The preference counts from one, with 0 for unset: 3 gives color space 2, while 0 and 1 both
    // give 0. Inset stacking overrides it with RGB24.
    colorSpace = stackMode == kStackInset ? kColorRGB24 : csp ? csp - 1 : 0;

    const bool autoAudio = GetPrefInt("overall.audio.autoEncoder") != 0;
    if (audioEnabled) {
        // A first choice, needed already here because ChooseMuxer compares audioEncoderType with
        // the FFmpeg encoder.
        audioEncoderType = autoAudio ? GetAudioEncoderIndex(audioFormatText.c_str()) : GetPrefInt("overall.audio.encoder");
    }

    // The automatic video encoder depends on whether a multiplexer takes its
    // output, and the automatic multiplexer on the encoder: choose the
    // encoder as if alone, the multiplexer for it, then the encoder again
    // for the multiplexer that now exists.
    muxerType = kNoChoice;
    muxer = nullptr;
    if (videoEnabled) videoEncoderType = ChooseVideoEncoder();
    muxerType = ChooseMuxer(GetPrefInt("overall.container.external"));
    muxer = muxerType >= 0 ? GetMuxer(muxerType) : nullptr;
    // A type with no object behind it would leave a job that names a
    // multiplexer it cannot run.
    if (!muxer) muxerType = kNoChoice;
    // With everything automatic, H.264 in MP4 first gets FFmpeg, as nothing else would write the
    // container. If the audio encoder is not FFmpeg, ChooseMuxer then answers MP4Box, and this
    // second call can settle on x264.
    if (videoEnabled && muxer) videoEncoderType = ChooseVideoEncoder();
    if (videoEncoderType == VideoEncoderImageSequence) colorSpace = kColorRGB24;

    if (audioEnabled && autoAudio) {
        if (IsStreaming()) {
            // Streaming uses no multiplexer, so the audio goes to the same tool that the automatic
            // video choice takes.
            audioEncoderType = AudioEncoderFFmpeg;
        } else if (videoEncoderType == VideoEncoderFFmpeg && !muxer) {
            std::unique_ptr<CVideoEncoder> probe = MakeVideoEncoder(VideoEncoderFFmpeg);
            if (probe && probe->IsFormatSupported(audioFormatText.c_str())) audioEncoderType = AudioEncoderFFmpeg;
        }
        if (audioEncoderType < 0) audioEncoderType = GetAudioEncoderIndex(audioFormatText.c_str());
    }
    // Without a multiplexer one tool has to write both streams, so the audio follows the video
    // encoder. This also happens with audio disabled: test audioEnabled, not audioEncoderType, to
    // learn whether there is audio.
    if (!muxer && autoAudio) {
        if (videoEncoderType == VideoEncoderMencoder) audioEncoderType = AudioEncoderMencoder;
        else if (videoEncoderType == VideoEncoderFFmpeg) audioEncoderType = AudioEncoderFFmpeg;
    }
}

int32_t TranscodeJob::ChooseVideoEncoder() {
    // An encoder picked by hand wins over all the rules below, streaming included.
    if (!GetPrefInt("overall.video.autoEncoder")) return GetPrefInt("overall.video.encoder");
    if (IsStreaming()) return VideoEncoderFFmpeg;
    if (videoCopy && !GetPrefInt("overall.demux.enabled")) return VideoEncoderFFmpeg;
    // These codecs have one encoder whatever the multiplexer; H.264, Xvid and raw video go on to
    // the rules below.
    switch (videoFormat) {
    case VideoCodecVp8: return VideoEncoderVpx;
    case VideoCodecMpeg1:
    case VideoCodecMpeg2:
    case VideoCodecFlash:
    case VideoCodecWmv1:
    case VideoCodecWmv2:
    case VideoCodecDirac: return VideoEncoderFFmpeg;
    case VideoCodecTheora: return VideoEncoderTheora;
    case VideoCodecVc1: return VideoEncoderWindowsMedia;
    case VideoCodecHuffyuv: return VideoEncoderMencoder;
    case VideoCodecAmv: return VideoEncoderAmv;
    case VideoCodecImageSequence: return VideoEncoderImageSequence;
    default: break;
    }
    const int32_t own = videoFormat == VideoCodecH264 ? VideoEncoderX264
                        : videoFormat == VideoCodecXvid ? VideoEncoderXvid
                                                        : kNoChoice;
    // No multiplexer, so the encoder must write the container itself. H.264 with no container and
    // no audio can stay with x264; with audio it needs MEncoder.
    if (muxerType < 0) {
        if ((container == ContainerNone && audioEnabled) || container == ContainerAvi) return VideoEncoderMencoder;
        if (container != ContainerNone && container != ContainerRaw) return VideoEncoderFFmpeg;
        return own;
    }
    if (own != kNoChoice) return own;
    return videoFormat == VideoCodecRaw ? VideoEncoderFrameDumper : VideoEncoderFFmpeg;
}

int32_t TranscodeJob::ChooseMuxer(int32_t external) {
    if (IsStreaming()) return kNoChoice;
    // Returned as the preference has it; LoadSettings drops a type that GetMuxer has no object
    // for.
    if (external == MuxingChosen) return GetPrefInt("overall.container.muxer");
    if (external != MuxingAutomatic) return kNoChoice;
    if (container == ContainerRaw || !videoEnabled) return kNoChoice;
    if (videoCopy) return MuxerFfmpeg;
    // FFmpeg can write both streams into one file by itself, but two encoded audio outputs still
    // need a multiplexer.
    if (videoEncoderType == VideoEncoderFFmpeg && audioEncoderType == AudioEncoderFFmpeg &&
        (audioCopy || audioOutputs < 2)) {
        return kNoChoice;
    }
    if (videoEncoderType == VideoEncoderImageSequence) return kNoChoice;
    // A video encoder picked by hand that accepts the audio format needs no multiplexer either;
    // for copied audio it must also carry the copy flag.
    if (audioOutputs <= 1 && videoEncoderType >= 0 && !GetPrefInt("overall.video.autoEncoder")) {
        std::unique_ptr<CVideoEncoder> probe = MakeVideoEncoder(videoEncoderType);
        if (probe && probe->IsFormatSupported(audioFormatText.c_str()) &&
            (!audioCopy || (probe->flags & VideoEncCopyMode))) {
            return kNoChoice;
        }
    }
    switch (container) {
    case ContainerMp4:
    case ContainerM4v:
    case ContainerF4v:
    case Container3gp:
    case Container3g2: return MuxerMp4Box;
    case ContainerMatroska:
    case ContainerWebm: return MuxerMatroska;
    case ContainerMpegTs:
    case ContainerM2ts: return MuxerTsMuxer;
    case ContainerFlv: return videoEncoderType == VideoEncoderFFmpeg ? kNoChoice : MuxerFfmpeg;
    case ContainerPmp: return MuxerPmp;
    default: return MuxerFfmpeg;
    }
}
