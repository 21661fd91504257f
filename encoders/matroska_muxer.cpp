/*
 * Muxes the job's streams into Matroska or WebM with mkvmerge. BuildCommand puts video first, then
 * audio, then the rest, each file preceded by its own options. Run executes that command, and for
 * Xvid video it first has MP4Box make a temporary MP4, which BuildCommand already names as the
 * input. Both methods must therefore form that name in the same way.
 */
#include "core/files/file_types.h"
#include "core/prefs/pref_access.h"
#include "encoders/mux_support.h"
#include "encoders/muxers.h"
#include "kzcommon/file_utils.h"

namespace {

// mkvmerge's exit code for a file written with warnings.
constexpr int kWrittenWithWarnings = 1;

}  // namespace

std::string CMatroska::GetVersionInfo(Task*) { return GetToolOutput(GetPath().c_str(), "-V", nullptr, nullptr); }
const char* CMatroska::GetFormats() {
    return "LC-AAC|HE-AAC|HE-AAC V2|AMR|MP3|MP2|Vorbis|AC-3|MPEG1|MPEG2|MPEG4|H.264|Xvid|H.263|MKV|VP8|WebM";
}
std::string CMatroska::GetPath() { return PrefText("muxer.matroska.path"); }

std::string CMatroska::BuildCommand(TranscodeJob* job, const std::string& output) {
    if (!job) return Record(std::string());
    std::string command = Quoted(GetPath()) + " -o " + Quoted(output);
    if (job->container == ContainerWebm) command += " -w";
    int added = 0;
    for (const MuxStreamEntry* entry : VideoEntries(*job)) {
        // A raw H.264 stream need not carry its frame rate, so the job's rate is given for its
        // track 0.
        if (GetFileType(entry->path.c_str()).formatId == FormatH264)
            command += " --default-duration 0:" + FrameRateNumber(job->format) + "fps";
        // For Xvid this is the wrapped file that Run makes: video.m4v becomes video.m4v.mp4.
        std::string path = entry->path + (job->videoEncoderType == VideoEncoderXvid ? ".mp4" : "");
        // -A and -S leave out sound and subtitles of the video file; the audio files below get -D
        // and -S, so that each gives just its own kind of track.
        command += " --aspect-ratio 0:" + DisplayAspectFraction(job->format) + " -A -S " + Quoted(path);
        ++added;
    }
    for (const MuxStreamEntry* entry : AudioEntries(*job)) {
        if (job->IsHeAacSelected()) command += " --aac-is-sbr " + FormatInt(added);
        command += " -D -S " + Quoted(entry->path);
        ++added;
    }
    for (const MuxStreamEntry* entry : OtherEntries(*job)) {
        command += " " + Quoted(entry->path);
        ++added;
    }
    // With no input file there is nothing to mux, and the empty command makes Run fail.
    if (added == 0) return Record(std::string());
    return Record(command + ExtraOptions("muxer.matroska.options"));
}

bool CMatroska::Run(TranscodeJob* job, const std::string& output) {
    std::string command = BuildCommand(job, output);
    // This check comes before job is dereferenced: for a null job BuildCommand records an empty
    // command.
    if (command.empty()) return false;
    std::string folder = GetAppPath() + "codecs";
    // The pointer refers to folder's text, so folder has to live until the last command has run.
    // Without that directory no working folder is given.
    const char* workingFolder = IsDirectory(folder.c_str()) ? folder.c_str() : nullptr;
    Task* task = job->task;
    std::string wrapped;
    std::vector<const MuxStreamEntry*> video = VideoEntries(*job);
    if (job->videoEncoderType == VideoEncoderXvid && !video.empty()) {
        // mkvmerge cannot read a raw MPEG-4 part 2 stream: MP4Box wraps it first.
        wrapped = video.front()->path + ".mp4";
        std::string wrap = Quoted(PrefText("muxer.mp4box.path")) + " -add " + Quoted(video.front()->path) + " " +
                           Quoted(wrapped);
        if (RunMuxCommand(wrap, task, workingFolder) != 0) {
            // A failed wrap may leave part of a file behind, so it is removed before giving up.
            RemoveFile(wrapped.c_str(), 0);
            return false;
        }
    }
    int code = RunMuxCommand(command, task, workingFolder);
    // The wrapped copy is an intermediate and goes whether or not the mux worked.
    if (!wrapped.empty()) RemoveFile(wrapped.c_str(), 0);
    return code == 0 || code == kWrittenWithWarnings;
}

// H.264 and Xvid are asked for in AVI from the encoder; other video, or no job, as a raw stream.
int CMatroska::GetEncoderContainer(TranscodeJob* job) {
    const bool ownVideo = job && (job->videoFormat == VideoCodecH264 || job->videoFormat == VideoCodecXvid);
    return ownVideo ? ContainerAvi : ContainerRaw;
}

std::string CMatroska::GetOutputExtension(TranscodeJob* job) {
    if (!job) return "mkv";
    if (job->container == ContainerWebm) return "webm";
    // WebM is settled above, so this choice between video and sound-only names applies to Matroska
    // alone.
    return job->videoEnabled ? "mkv" : "mka";
}
