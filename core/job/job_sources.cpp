// The automatic choice of a job's video and audio source types.
#include "core/job/job_format_ids.h"
#include "core/media/wav_file_walk.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"

#include <cstring>

namespace {

// The flag alone is not enough: the path must also be present and not empty.
bool UsesExtraAudioFile(const Task* task) {
    return (task->flags & TaskUsesAudioFile) && task->audioFile.get() && *task->audioFile.get();
}

// Whether the waveform file source can play the file itself: the walk it
// positions itself by finds integer or 32-bit float PCM, or a file without a
// RIFF header (raw PCM). Others, and files cut short, go to the player.
bool WaveformSourcePlays(const char* path) {
    WavFileLayout layout;
    return WalkWavPath(path, layout, nullptr) == 0;
}

}  // namespace

// Only the task can be swapped by the argument; videoCopy and videoEncoderType still come from
// this job.
int32_t TranscodeJob::ChooseVideoSource(Task* forTask) {
    const Task* t = forTask ? forTask : task;
    const int32_t automatic = GetPrefInt("overall.video.autoSource");
    // A task without video streams is settled before the copy test, so even a copying job gets a
    // decoding source here for the values 1 and 2. Other values fall through to the rules below.
    if (t && t->videoStreams.empty()) {
        if (automatic == 0) return GetPrefInt("overall.video.source");
        if (automatic == 1) return VideoSourceMencoder;
        if (automatic == 2) return VideoSourceAvisynth;
    }
    // Copying outranks a source fixed in the preferences, which is why this test stands before the
    // one for 0.
    if (videoCopy) return VideoSourceNoDecoding;
    if (automatic == 0) return GetPrefInt("overall.video.source");
    switch (JobFormatIdOf(t)) {
    case FormatMpegTs:
    case FormatAvchd:
    case FormatMatroskaVideo:
    case FormatAvisynth: return VideoSourceAvisynth;
    case FormatImage: return VideoSourceImage;
    case FormatCaptureDevice: return VideoSourceCapture;
    default: break;
    }
    // Reached only for types the switch leaves open: a transport stream keeps VideoSourceAvisynth
    // even with this encoder.
    if (videoEncoderType == VideoEncoderStreamDumper) return VideoSourceNoDecoding;
    const char* codec = t && !t->videoStreams.empty() ? t->videoStreams[0].codec.get() : nullptr;
    return codec && std::strcmp(codec, "DFSC") == 0 ? VideoSourceAvisynth : VideoSourceMencoder;
}

// Reads videoSourceType when the job has video, so the video source must be chosen first, as
// Prepare does. The tests run from the strongest rule to the weakest, and the first match wins.
int32_t TranscodeJob::ChooseAudioSource() {
    const int32_t chosen = GetPrefInt("overall.audio.source");
    if (!GetPrefInt("overall.audio.autoSource")) return chosen;
    if (audioCopy) return AudioSourceDefault;
    if (videoEnabled) {
        // Stands before the track count, so these two sources keep the default audio source even
        // with several input tracks.
        if (videoSourceType == VideoSourceCapture || videoSourceType == VideoSourceAvisynth) return AudioSourceDefault;
        if (GetPrefInt("overall.audio.inputTracks") > 1)
            return videoSourceType == VideoSourceMencoder ? AudioSourceMencoder : AudioSourceMplayer;
        if (videoCopy && muxer) return AudioSourceMplayer;
        switch (videoSourceType) {
        case VideoSourceMencoder:
            if (!task) return AudioSourceMencoder;
            // A separate audio file needs a source of its own; otherwise the default one serves.
            return UsesExtraAudioFile(task) ? AudioSourceMplayer : AudioSourceDefault;
        case VideoSourceFFmpeg: return AudioSourceFFmpeg;
        case VideoSourceJm:
        case VideoSourceImage:
        case VideoSourceMplayer: return AudioSourceMplayer;
        default: return AudioSourceDefault;
        }
    }
    // From here on the job has no video, and the choice depends on the audio stream, the filters
    // and the file type.
    if (task && task->audioStreams.empty()) return AudioSourceMplayer;
    const int32_t formatId = JobFormatIdOf(task);
    if (formatId == FormatCaptureDevice) return AudioSourceCapture;
    const int32_t resample = GetPrefInt("audiofilter.resample.samplerate");
    const int32_t sourceRate = task && !task->audioStreams.empty() ? task->audioStreams[0].sampleRate : 0;
    // A resample rate of 48000 for a 44100 stream goes to the player, while 44100 for 44100 goes
    // on to the next test. An unknown source rate counts as 0 and so differs from every rate set.
    if (resample && resample != sourceRate) return AudioSourceMplayer;
    // Normalization or gain also rules out the format-specific sources below, so this test must
    // come before the switch.
    if (GetPrefInt("audiofilter.volume.normalization") || GetPrefFloat("audiofilter.volume.gain") != 0.0f)
        return AudioSourceMplayer;
    switch (formatId) {
    case FormatApe: return AudioSourceApe;
    case FormatWavPack: return AudioSourceWavPack;
    case FormatWaveform: return WaveformSourcePlays(task ? task->source.get() : nullptr) ? AudioSourceWaveform : AudioSourceMplayer;
    case FormatAudioCdTrack: return AudioSourceCdAudio;
    default: return AudioSourceMplayer;
    }
}
