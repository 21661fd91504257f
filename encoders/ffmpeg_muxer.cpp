#include "core/prefs/pref_access.h"
#include "core/job/video_encoder.h"
#include "encoders/mux_support.h"
#include "encoders/muxers.h"

#include <array>

namespace {

// The file extension of each "overall.container.format" item; "" for Default
// and the elementary stream, which have no container of their own.
constexpr std::array<const char*, 23> kContainerExtensions = {
    "",    "",    "avi", "mp4", "m4v",  "mkv", "mpg", "mpg", "ts", "m2ts", "flv", "f4v",
    "asf", "3gp", "3g2", "mov", "ogg", "webm", "mjpeg", "rm", "dv", "nut", "pmp",
};

const PrefOption kOptions[] = {{"videoenc.ffmpeg.copyts", "-copyts"}, {nullptr, nullptr}};

}  // namespace

std::string CFFmpegMuxer::GetVersionInfo(Task*) {
    return GetToolOutput(GetPath().c_str(), "-version", nullptr, nullptr);
}
const char* CFFmpegMuxer::GetFormats() {
    return "MP3|Vorbis|LC-AAC|HE-AAC|HE-AAC V2|WMA 7|WMA 8|WMA 9|AC-3|MP2|AMR|ALAC|FLAC|PCM|ADPCM|Sonic|Sonic LS|"
           "Xvid|H.264|MPEG1|MPEG2|MPEG4|Flash Video|Theora|WebM|WMV 8|WMV 9|RealVideo|H.263|H.263+|MS-MPEG4-V2|"
           "DV Video|Motion JPEG|Lossless JPEG|Huffyuv|Snow|AVI|MP4|M4V|MKV|MPEG1|MPEG2|MPEG TS|FLV|ASF|3GP|3GP2|"
           "MOV|OGG|MJPEG|RealMedia|DV|NUT|VP8|WebM";
}
std::string CFFmpegMuxer::GetPath() { return PrefText("muxer.ffmpeg.path"); }

// FFmpeg 5.1 takes stream copy and tags as output options only, and keeps one
// stream per input only when each input is mapped: every input gets a map. A
// map takes only the streams of the entry's kind: a copied video's entry is the
// source itself, whose own audio tracks must not join the encoded ones.
std::string CFFmpegMuxer::BuildCommand(TranscodeJob* job, const std::string& output) {
    if (!job) return Record(std::string());
    std::string inputs, maps;
    int count = 0;
    for (const MuxStreamEntry* entry : VideoEntries(*job)) {
        inputs += " -r " + FormatInt(job->format.fpsNum) + "/" + FormatInt(job->format.fpsDen) + " -i " +
                  Quoted(entry->path);
        maps += " -map " + FormatInt(count++) + ":v";
    }
    const bool video = count > 0;
    for (const MuxStreamEntry* entry : AudioEntries(*job)) {
        inputs += " -i " + Quoted(entry->path);
        maps += " -map " + FormatInt(count++) + ":a";
    }
    if (count == 0) return Record(std::string());
    std::string command = Quoted(GetPath()) + PrefOptions(kOptions) + inputs + maps + " -c copy";
    if (video) {
        std::string fourcc = PrefText("overall.video.fourcc");
        if (!fourcc.empty()) command += " -vtag " + Quoted(fourcc);
        else if (job->videoFormat == VideoCodecXvid) command += " -vtag XVID";
        command += " -aspect " + FormatGeneral(DisplayAspect(job->format));
    }
    return Record(command + " -y " + Quoted(output));
}

std::string CFFmpegMuxer::GetOutputExtension(TranscodeJob* job) {
    int container = GetPrefInt("overall.container.format");
    const char* extension = container >= 0 && container < static_cast<int>(kContainerExtensions.size())
                                ? kContainerExtensions[container]
                                : "";
    if (!*extension) {
        // No container chosen: the stream keeps the form its encoder writes.
        CEncoder* encoder = job ? job->videoEncoder : nullptr;
        return encoder ? encoder->GetExtension() : GetExtension();
    }
    if (job && !job->videoEnabled) {
        if (container == ContainerMp4) return "m4a";
        if (container == ContainerMatroska) return "mka";
    }
    return extension;
}
