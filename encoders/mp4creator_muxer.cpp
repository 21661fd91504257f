/*
 * Muxes, hints and extracts MP4 tracks with mp4creator. BuildCommand creates a track from each
 * stream in list order, while PostProcess runs the program again on a finished file, once per
 * stream when hinting is on and otherwise once in all. Both number the hinted tracks by counting
 * the non-empty streams from 1, so they must skip the same entries.
 */
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "encoders/mux_support.h"
#include "encoders/muxers.h"

namespace {

const PrefOption kOptions[] = {
    {"muxer.mp4creator.compliant", "|-force3GPCompliance|-make-isma-10-compliant"},
    {"muxer.mp4creator.interleave", "-interleave"},
    {"muxer.mp4creator.aacProfile", "|-aac-profile=2|-aac-profile=4"},
    {"muxer.mp4creator.mtu", "-mtu="},
    {"muxer.mp4creator.optimize", "-optimize"},
    {nullptr, nullptr},
};

// The event carries a bare pointer into the caller's string, which is valid only while that string
// lives and is unchanged.
void AnnounceCommand(const std::string& command) {
    SendHostEvent(HostEvent::CommandLine, reinterpret_cast<intptr_t>(command.c_str()), 0);
}

}  // namespace

std::string CMp4Creator::GetVersionInfo(Task*) {
    return GetToolOutput(GetPath().c_str(), "-version", nullptr, nullptr);
}
const char* CMp4Creator::GetFormats() { return "LC-AAC|HE-AAC|HE-AAC V2|AMR|MP3|MP2|MPEG1|MPEG2|MPEG4|H.264|Xvid|H.263|MP4"; }
std::string CMp4Creator::GetPath() { return PrefText("muxer.mp4creator.path"); }

std::string CMp4Creator::BuildCommand(TranscodeJob* job, const std::string& output) {
    if (!job) return Record(std::string());
    std::string command = Quoted(GetPath()) + " -allow-avi-files -rate=" + FrameRateNumber(job->format) +
                          PrefOptions(kOptions);
    const bool hint = GetPrefInt("muxer.mp4creator.hint") != 0;
    // Counts the used streams and doubles as the track number. With hinting on, two streams give
    // -create="a" -hint=1 -create="b" -hint=2, even if an empty slot lies between them.
    int n = 0;
    for (const MuxStreamEntry& entry : job->muxStreams) {
        if (entry.path.empty()) continue;
        command += " -create=" + Quoted(entry.path);
        if (hint) command += " -hint=" + FormatInt(++n);
        else ++n;
    }
    if (n == 0) return Record(std::string());
    return Record(command + " " + Quoted(output));
}

bool CMp4Creator::PostProcess(const std::string& file, const MuxStreamEntry* muxList) {
    std::string base = Quoted(GetPath()) + " " + PrefOptions(kOptions) + " " + Quoted(file);
    if (GetPrefInt("muxer.mp4creator.hint")) {
        bool ok = true;
        int n = 0;
        // muxList must hold kMuxStreamCount entries. A null list runs no command and counts as
        // success.
        for (int i = 0; muxList && i < kMuxStreamCount; ++i) {
            if (muxList[i].path.empty()) continue;
            std::string command = base + " -hint=" + FormatInt(++n);
            // The command stands before ok so that it still runs after an earlier failure; one
            // failed track makes the whole result false.
            ok = RunMuxCommand(command, nullptr) == 0 && ok;
            AnnounceCommand(command);
        }
        return ok;
    }
    AnnounceCommand(base);
    return RunMuxCommand(base, nullptr) == 0;
}

int CMp4Creator::GetEncoderContainer(TranscodeJob* job) {
    // For these containers the encoder writes the job's own container; any other job gets a raw
    // stream.
    if (job && (job->container == ContainerAvi || job->container == ContainerMp4 || job->container == ContainerM4v))
        return static_cast<int>(job->container);
    return ContainerRaw;
}

int CMp4Creator::ExtractTrack(const std::string& input, const std::string& output, int track) {
    std::string command = Quoted(GetPath()) + " " + Quoted(input) + " -o " + Quoted(output) + " -extract=" +
                          FormatInt(track);
    // The exit code is reduced to 0 for success and -1 for any failure.
    return RunMuxCommand(command, nullptr) == 0 ? 0 : -1;
}

// No job counts as one with video, so the answer is then mp4.
std::string CMp4Creator::GetOutputExtension(TranscodeJob* job) { return !job || job->videoEnabled ? "mp4" : "m4a"; }
