// The decoding options of MPlayer and MEncoder, and the demultiplexer hints.
#include "core/tasks/engine_state.h"
#include "core/files/file_types.h"
#include "core/files/path_text.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/job/job_format_ids.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "sources/player_options.h"

#include <string_view>

namespace {

const PrefOption kSubtitleOptions[] = {
    {"overall.subtitle.fuzziness", "-sub-fuzziness "},
    {"overall.subtitle.slang", "-slang "},
    {"overall.subtitle.sid", "-sid "},
    // The installed MPlayer's -subcc takes the caption channel; 1 is the one the flag meant.
    {"overall.subtitle.subcc", "-subcc 1"},
    {"overall.subtitle.pos", "-subpos "},
    {"overall.subtitle.delay", "-subdelay "},
    {"overall.subtitle.alpha", "-sub-bg-alpha "},
    {"overall.subtitle.color", "-sub-bg-color "},
    {"overall.subtitle.autoScale", "-subfont-autoscale "},
    {"overall.subtitle.blur", "-subfont-blur "},
    {"overall.subtitle.outline", "-subfont-outline "},
    {"overall.subtitle.width", "-subwidth "},
    {"overall.subtitle.font", "-subfont "},
    {"overall.subtitle.encoding", "|-noutf8|-utf8|-unicode"},
    {nullptr, nullptr},
};

std::string Number(long long value) { return FormatInt(value); }
std::string Decimal(double value) { return FormatGeneral(value, 6); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The subtitle preference when its file exists, else the task's own file,
// else the preference as it stands.
std::string SubtitleFile(const Task& task) {
    const char* chosen = GetPrefString("overall.subtitle.file");
    if (*chosen && FileExist(chosen)) return chosen;
    if (*task.subtitle.str()) return task.subtitle.str();
    return chosen;
}

// VobSub takes the name shared by the .idx and .sub files. Only a dot in the
// file name starts the extension, not one in a folder name.
std::string WithoutExtension(const std::string& path) {
    return path.substr(0, ExtensionStart(path));
}

// -sub takes a list of files separated by commas; a comma inside a name is escaped.
std::string SubtitleListEntry(const std::string& path) {
    std::string entry;
    for (char c : path) {
        if (c == ',') entry += '\\';
        entry += c;
    }
    return entry;
}

std::string SubtitleOptions(const Task& task) {
    int mode = GetPrefInt("overall.subtitle.mode");
    if ((mode != 1 && mode != 2) || JobFormatIdOf(&task) == FormatAvisynth) return " -noautosub -nosub";
    std::string text;
    // Without a code page named, MPlayer's own default applies: this system
    // has no ANSI code page to fall back on.
    if (GetPrefInt("overall.subtitle.encoding") <= 1) {
        const char* codepage = GetPrefString("overall.subtitle.codepage");
        if (*codepage) text += " -subcp " + QuoteArgument(codepage);
    }
    text += ThePrefs().BuildOptionsChar(kSubtitleOptions, ' ');
    text += " -subfont-text-scale " + Decimal(static_cast<float>(GetPrefInt("overall.subtitle.scale")) / 10.0f);
    std::string file = SubtitleFile(task);
    if (!file.empty()) {
        if (mode == 2) text += " -vobsub " + QuoteArgument(WithoutExtension(file));
        else text += " -sub " + QuoteArgument(SubtitleListEntry(file));
    }
    return text;
}

std::string ChannelRequest(const AudioStreamInfo* audio) {
    switch (GetPrefInt("overall.audio.channels")) {
        case 0: return audio && audio->channels > 0 ? " -channels " + Number(audio->channels) : std::string();
        case 1:
        case 2:
        case 3:
        case 4: return " -channels 2";
        case 5: return " -channels 4";
        case 6: return " -channels 6";
        default: return std::string();
    }
}

std::string RawInput(const Task& task) {
    int rate = GetPrefInt("overall.decoding.sampleRate");
    int channels = GetPrefInt("overall.decoding.channels");
    std::string text;
    switch (JobFormatIdOf(&task)) {
        case FormatRawAudio:
            text = " -demuxer rawaudio -rawaudio samplesize=2";
            if (rate) text += ":rate=" + Number(rate);
            if (channels) text += ":channels=" + Number(channels);
            break;
        case FormatRawVideo: {
            std::string layout = "w=" + Number(GetPrefInt("overall.decoding.width")) +
                                 ":h=" + Number(GetPrefInt("overall.decoding.height"));
            const char* color = GetPrefString("overall.decoding.color");
            if (*color) layout += ":format=" + std::string(color);
            text = " -demuxer rawvideo -rawvideo " + QuoteArgument(layout);
            break;
        }
        default:
            // The installed MPlayer names the output sample rate -srate.
            if (rate) text += " -srate " + Number(rate);
            if (channels) text += " -channels " + Number(channels);
            break;
    }
    return text;
}

std::string StartOption(const Task& task) {
    int32_t start = task.job ? task.job->startTime : task.begin;
    if (!task.job && start == 0) start = GetPrefInt("overall.decoding.startTime");
    return start > 0 ? " -ss " + Decimal(static_cast<float>(start) / 1000.0f) : std::string();
}

std::string DiscOption(const Task& task) {
    const char* device = task.discRoot.str();
    if (!*device) return std::string();
    std::string_view path = task.source.str();
    if (StartsWith(path, "dvd://") || StartsWith(path, "dvdnav://")) return " -dvd-device " + QuoteArgument(device);
    if (path.find("cd://") != std::string_view::npos) return " -cdrom-device " + QuoteArgument(device);
    return std::string();
}

// MPlayer numbers the audio tracks of Matroska and Ogg files from 0 in file
// order; the media-information tool names them by track number or stream
// serial, and a quick scan leaves its ids in the task. There the track's
// place in the task's list is MPlayer's id; elsewhere the id is MPlayer's own.
int32_t PlayerAudioId(const Task& task, const AudioStreamInfo& audio) {
    switch (JobFormatIdOf(&task)) {
        case FormatMatroskaAudio:
        case FormatMatroskaVideo:
        case FormatOggVorbis:
            for (size_t at = 0; at < task.audioStreams.size(); ++at)
                if (task.audioStreams[at].id == audio.id) return static_cast<int32_t>(at);
            break;
        default: break;
    }
    return audio.id;
}

std::string AudioStreamOptions(const Task& task, const AudioStreamInfo& audio) {
    static const PrefOption kLanguage[] = {{"overall.decoding.alang", "-alang "}, {nullptr, nullptr}};
    std::string text = ThePrefs().BuildOptionsChar(kLanguage, ' ');
    if (task.group != 0) return text;
    const int32_t id = PlayerAudioId(task, audio);
    if (task.job && task.job->audioTracks > 1) text += " -aid " + Number(id);
    else if (task.aid != 0) text += " -aid " + Number(task.aid);
    else if (id != 0) text += " -aid " + Number(id);
    return text;
}

std::string AspectOption(const VideoStreamInfo& video, const OutputPicture& output) {
    const bool cropping = GetPrefInt("videofilter.crop.mode") != 0;
    const double w = output.width, h = output.height;
    switch (GetPrefInt("overall.video.ar")) {
        case 0:
            if (video.darNum && video.darDen) return " -aspect " + Number(video.darNum) + ":" + Number(video.darDen);
            break;
        case 1:
            if (!cropping && h > 0) {
                double ratio = video.pixelAspect > 0 ? w * video.pixelAspect / h : w / h;
                return " -aspect " + Decimal(static_cast<float>(ratio));
            }
            break;
        case 2:
            return " -aspect " + Number(GetPrefInt("overall.video.arNum")) + ":" +
                   Number(GetPrefInt("overall.video.arDen"));
        case 3:
            if (!cropping && h > 0) {
                int num = GetPrefInt("overall.video.arNum"), den = GetPrefInt("overall.video.arDen");
                double ratio = num >= 1 && den >= 1 ? static_cast<double>(num) / den * w / h : w / h;
                return " -aspect " + Decimal(static_cast<float>(ratio));
            }
            break;
        default:
            break;
    }
    return std::string();
}

std::string VideoStreamOptions(const VideoStreamInfo& video, const OutputPicture& output, bool forMEncoder) {
    static const PrefOption kDecoding[] = {
        {"overall.decoding.fps", "-fps "}, {"overall.decoding.rebuildAVIIndex", "-forceidx"}, {nullptr, nullptr}};
    std::string text = ThePrefs().BuildOptionsChar(kDecoding, ' ');
    if (video.id != 0) text += " -vid " + Number(video.id);
    if (!forMEncoder) text += AspectOption(video, output);
    return text;
}

}  // namespace

void AppendDemuxerOption(const Task& task, std::string& text, bool mencoderVideo) {
    if (GetPrefInt("overall.demux.enabled")) return;
    // MEncoder's own Matroska demuxer loses the frames a decoder still holds at
    // the end (as many as the stream's B-frame delay), and its MPEG program
    // stream demuxer the last frame; its lavf one loses neither.
    switch (JobFormatIdOf(&task)) {
        case FormatMpegProgram:
            if (mencoderVideo) text += " -demuxer lavf";
            break;
        case FormatMpegTs: text += " -demuxer mpegts"; break;
        case FormatMpeg4Audio: text += " -demuxer mov"; break;
        // The installed MPlayer's Ogg/Vorbis decoder is Xiph's tremor; it has no libvorbis family.
        case FormatOggVorbis: text += " -ac tremor -afm tremor"; break;
        case FormatMatroskaVideo:
            if (!mencoderVideo) text += " -demuxer mkv";
            break;
        case FormatH264: text += " -demuxer h264es"; break;
        default: break;
    }
}

std::string BuildInputOptions(const Task& task, const OutputPicture& output, const VideoStreamInfo* video,
                              const AudioStreamInfo* audio, bool forMEncoder) {
    Prefs& prefs = ThePrefs();
    std::string text;
    if (!forMEncoder) {
        static const PrefOption kEdl[] = {{"videosrc.mplayer.edl", "-edl "}, {nullptr, nullptr}};
        text += prefs.BuildOptionsChar(kEdl, ' ');
        // The user's own options, split into arguments as written (never by a shell).
        text += prefs.GetStringCopy("videosrc.mplayer.options", ' ');
    } else if (video) {
        bool doubling = (video->flags & VideoFrameDoubling) != 0;
        text += " -ofps " + (doubling ? Decimal(2.0f * output.frameRate) : output.frameRateText);
    }
    text += ChannelRequest(audio);
    text += RawInput(task);
    text += StartOption(task);
    text += DiscOption(task);
    if (task.chapter != 0) text += " -chapter " + Number(task.chapter) + "-" + Number(task.chapter);
    if (video) text += SubtitleOptions(task);
    if (task.subtitleId != 0) text += " -sid " + Number(static_cast<uint16_t>(task.subtitleId));

    // The quiet choice as the task run took it, so every tool of one task agrees.
    if (TheEngineState().quiet) text += " -really-quiet";
    static const PrefOption kCache[] = {{"overall.preview.cache", "-cache "}, {nullptr, nullptr}};
    text += prefs.BuildOptionsChar(kCache, ' ');

    if (audio) text += AudioStreamOptions(task, *audio);
    if (video) text += VideoStreamOptions(*video, output, forMEncoder);
    // After the streams for audio-only inputs too: two of the hints are for audio files.
    AppendDemuxerOption(task, text, forMEncoder && video);
    return text;
}
