/*
 * Muxes into the MP4 family with MP4Box and can also extract a single track. VideoPieces and
 * AudioPieces each build their part of the command, and BuildCommand joins them in the preferred
 * order, followed by other streams, the output name and the user's extra options.
 * GetOutputExtension decides the container's name, and the 3GP switch and the format list both
 * follow from it.
 */
#include "core/prefs/pref_access.h"
#include "encoders/mux_support.h"
#include "encoders/muxers.h"

namespace {

const char kFullFormats[] = "LC-AAC|HE-AAC|HE-AAC V2|AMR|MP3|MP2|MPEG1|MPEG2|MPEG4|H.264|Xvid|H.263|MP4|M4V|3GP|3GP2|F4V";
const char k3gpFormats[] = "LC-AAC|HE-AAC|HE-AAC V2|AMR|MPEG4|H.264|Xvid|H.263|3GP|3GP2";

const PrefOption kOptions[] = {
    {"muxer.mp4box.packed", "-packed"},       {"muxer.mp4box.keepSystemInfo", "-keepsys"},
    {"muxer.mp4box.isma", "-isma"},           {"muxer.mp4box.sampleDesc", "-mpeg4"},
    {"muxer.mp4box.nodrop", "-nodrop"},       {"muxer.mp4box.hint", "-hint"},
    {"muxer.mp4box.device", "|-ipod|-psp"},   {"muxer.mp4box.flat", "|-flat"},
    {"muxer.mp4box.inter", "-inter "},        {nullptr, nullptr},
};

// Takes the extension without a dot, as GetOutputExtension returns it.
bool Is3gp(const std::string& extension) { return extension == "3gp" || extension == "3g2"; }

std::string VideoPieces(const TranscodeJob& job) {
    std::string out;
    for (const MuxStreamEntry* entry : VideoEntries(job)) {
        // The suffix picks the video track of the file and carries its settings. With the rate
        // preference on, a stream at 25 frames per second with 16:11 pixels gives -add
        // "v.264"#video:fps=25:par=16:11.
        out += " -add " + Quoted(entry->path) + "#video";
        if (GetPrefInt("muxer.mp4box.fps")) out += ":fps=" + FrameRateNumber(job.format);
        out += ":par=" + FormatInt(job.format.aspectNum) + ":" + FormatInt(job.format.aspectDen);
    }
    return out;
}

std::string AudioPieces(const TranscodeJob& job) {
    std::string out;
    for (const MuxStreamEntry* entry : AudioEntries(job)) {
        // The SBR switch is repeated before each audio file. It is chosen by the job's selected
        // codec, not by looking into the file.
        if (job.IsHeAacSelected()) out += GetPrefInt("muxer.mp4box.sbrx") ? " -sbrx" : " -sbr";
        out += " -add " + Quoted(entry->path) + "#audio";
    }
    return out;
}

}  // namespace

std::string CMp4box::GetVersionInfo(Task*) { return GetToolOutput(GetPath().c_str(), "-version", nullptr, nullptr); }
const char* CMp4box::GetFormats() { return kFullFormats; }
// The shorter list applies when the job would be written as 3gp or 3g2; no job gets the full one.
const char* CMp4box::GetJobFormats(TranscodeJob* job) {
    return job && Is3gp(GetOutputExtension(job)) ? k3gpFormats : kFullFormats;
}
std::string CMp4box::GetPath() { return PrefText("muxer.mp4box.path"); }

std::string CMp4box::BuildCommand(TranscodeJob* job, const std::string& output) {
    if (!job) return Record(std::string());
    std::string temp = PrefText("overall.task.tempdir");
    // One trailing separator is dropped, so /tmp/ becomes /tmp. An empty setting is tested first
    // because back() needs at least one character.
    if (!temp.empty() && (temp.back() == '/' || temp.back() == '\\')) temp.pop_back();
    std::string command = Quoted(GetPath()) + " -tmp " + Quoted(temp) + PrefOptions(kOptions);
    if (Is3gp(GetOutputExtension(job))) command += " -3gp";
    if (GetPrefInt("overall.ui.quiet")) command += " -quiet";
    std::string tracks;
    // The order of the pieces is the order in which the tracks are added to the file.
    switch (GetPrefInt("overall.container.trackOrder")) {
    case 0: tracks = VideoPieces(*job) + AudioPieces(*job); break;
    case 1: tracks = AudioPieces(*job) + VideoPieces(*job); break;
    default: break;
    }
    for (const MuxStreamEntry* entry : OtherEntries(*job)) tracks += " -add " + Quoted(entry->path);
    // The tracks are collected apart from the command so that a job with no streams can be told by
    // their being empty.
    if (tracks.empty()) return Record(std::string());
    return Record(command + tracks + " " + Quoted(output) + ExtraOptions("muxer.mp4box.options"));
}

int CMp4box::GetEncoderContainer(TranscodeJob* job) {
    // Just an AVI job has its encoder write AVI; other jobs, and no job, get a raw stream.
    return job && job->container == ContainerAvi ? ContainerAvi : ContainerRaw;
}

// Runs without a task and turns any exit code but 0 into -1.
int CMp4box::ExtractTrack(const std::string& input, const std::string& output, int track) {
    std::string command = Quoted(GetPath()) + " " + Quoted(input) + " -out " + Quoted(output) + " -raw " +
                          FormatInt(track);
    return RunMuxCommand(command, nullptr) == 0 ? 0 : -1;
}

std::string CMp4box::GetOutputExtension(TranscodeJob* job) {
    // Without a job the container preference stands in, so the extension can be known before a job
    // exists.
    int container = job ? static_cast<int>(job->container) : GetPrefInt("overall.container.format");
    switch (container) {
    case ContainerF4v: return "f4v";
    case Container3gp: return "3gp";
    case Container3g2: return "3g2";
    case ContainerMov: return "mov";
    default: break;
    }
    // The containers above keep their extension even without video; here sound alone turns mp4
    // into m4a.
    if (!job) return "mp4";
    return job->videoEnabled ? "mp4" : "m4a";
}
