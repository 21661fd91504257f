/*
 * Muxes with MEncoder by copying the streams without encoding them again. BuildCommand walks the
 * mux list in its own order, adding video as input files and sound through -audiofile, then closes
 * with the output rate and name. An empty list gives an empty command.
 */
#include "core/files/file_types.h"
#include "core/job/frame_rate.h"
#include "core/prefs/pref_access.h"
#include "encoders/mux_support.h"
#include "encoders/muxers.h"

namespace {

const PrefOption kOptions[] = {
    {"muxer.mencoder.noodml", "-noodml"},
    {"videofilter.frame.noskip", "-noskip"},
    {nullptr, nullptr},
};

// The installed MEncoder reads a raw H.264 stream at 50 frames per second and
// writes it without a FourCC: it is told the rate and the tag.
std::string RawH264Options(const MuxStreamEntry& entry, Task* task) {
    // Other formats get no extra options, and without a task there is no rate to state.
    if (GetFileType(entry.path.c_str()).formatId != FormatH264 || !task) return std::string();
    return " -fps " + GetFrameRateText(task) + " -ffourcc H264";
}

}  // namespace

std::string CMencoderMuxer::GetVersionInfo(Task*) { return GetToolOutput(GetPath().c_str(), nullptr, "(C)", nullptr); }
const char* CMencoderMuxer::GetFormats() {
    return "MP3|Vorbis|LC-AAC|WMA 7|WMA 8|AC-3|MP2|PCM|Xvid|H.264|MPEG1|MPEG2|MPEG4|H.263|H.263+|AVI|MP4|M4V|MPEG1|"
           "MPEG2";
}
std::string CMencoderMuxer::GetPath() { return PrefText("videoenc.mencoder.path"); }

std::string CMencoderMuxer::BuildCommand(TranscodeJob* job, const std::string& output) {
    if (!job) return Record(std::string());
    std::string command = Quoted(GetPath()) + " -ovc copy" + PrefOptions(kOptions);
    int entries = 0;
    bool audio = false;
    for (const MuxStreamEntry& entry : job->muxStreams) {
        // An unused slot has an empty path and must not count as a stream.
        if (entry.path.empty()) continue;
        ++entries;
        if (entry.type == MuxStreamAudio) {
            command += " -oac copy -audiofile " + Quoted(entry.path);
            audio = true;
        } else if (entry.type == MuxStreamVideo) {
            // The rate and tag stand before the file they describe: -fps 25 -ffourcc H264 "a.264"
            // for a task at 25 frames per second.
            command += RawH264Options(entry, job->task) + " " + Quoted(entry.path);
        }
    }
    if (entries == 0) return Record(std::string());
    // Known only after the whole list is read, since an audio entry may come after the video.
    if (!audio) command += " -nosound";
    if (job->task) command += " -ofps " + GetFrameRateText(job->task);
    return Record(command + " -o " + Quoted(output));
}
