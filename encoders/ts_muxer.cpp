/*
 * Runs tsMuxeR through a temporary meta file that lists the options and the streams. Run builds
 * the command, writes the meta file, starts the tool and removes the file again whether or not the
 * tool succeeded. The file's text is an option line followed by one line per stream, whose codec
 * name comes from the detected file type and not from the job's entry. A stream of a type not
 * handled here adds no line.
 */
#include "core/files/file_types.h"
#include "core/prefs/pref_access.h"
#include "core/job/variables.h"
#include "encoders/mux_support.h"
#include "encoders/muxers.h"
#include "kzcommon/file_utils.h"

namespace {

std::string FirstLine(TranscodeJob* job) {
    std::string line = "MUXOPT --no-pcr-on-video-pid --new-audio-pes";
    switch (GetPrefInt("muxer.tsmuxer.output")) {
    case 1: line += " --blu-ray"; break;
    case 2: line += " --avchd"; break;
    default: break;
    }
    // Mode 2 asks for a constant rate and takes it from the job. The other modes are variable, and
    // the limits are added only outside mode 1 and only when they are above zero.
    switch (GetPrefInt("overall.video.mode")) {
    case 1: line += " --vbr"; break;
    case 2: line += " --cbr --bitrate=" + FormatInt(job->videoBitrate); break;
    default:
        line += " --vbr";
        if (GetPrefInt("overall.video.minrate") > 0) line += " --minbitrate=" + FormatInt(GetPrefInt("overall.video.minrate"));
        if (GetPrefInt("overall.video.maxrate") > 0) line += " --maxbitrate=" + FormatInt(GetPrefInt("overall.video.maxrate"));
        break;
    }
    int bitrate = GetPrefInt("overall.video.bitrate");
    // The buffer size times 1000 divided by the bitrate: 3000 and 4000 give 750. The test avoids
    // dividing by zero, and a result of 0, from no bitrate or from rounding down, becomes 500 in
    // the next line.
    int vbv = bitrate ? GetPrefInt("overall.video.bufSize") * 1000 / bitrate : 0;
    return line + " --vbv-len=" + FormatInt(vbv ? vbv : 500) + "\n";
}

std::string VideoLine(const MuxStreamEntry& entry) {
    switch (GetFileType(entry.path.c_str()).formatId) {
    case FormatMpegProgram:
    case FormatMpeg2Video: return "V_MPEG-2, " + Quoted(entry.path) + "\n";
    case FormatMpeg1Video: return "V_MPEG-1, " + Quoted(entry.path) + "\n";
    case FormatH264: {
        std::string line = "V_MPEG4/ISO/AVC, " + Quoted(entry.path);
        if (GetPrefInt("muxer.tsmuxer.pictiming")) line += ", insertSEI";
        if (GetPrefInt("muxer.tsmuxer.sps")) line += ", contSPS";
        return line + "\n";
    }
    default: return std::string();
    }
}

std::string AudioLine(const MuxStreamEntry& entry) {
    switch (GetFileType(entry.path.c_str()).formatId) {
    case FormatAc3: return "A_AC3, " + Quoted(entry.path) + "\n";
    case FormatMpegAudio:
    case FormatMp3: return "A_MP3, " + Quoted(entry.path) + "\n";
    // This type is an MP4 container, so the line must also say which track to read; the bare AAC
    // stream below needs no track number.
    case FormatMpeg4Audio: return "A_AAC, " + Quoted(entry.path) + ", track=1\n";
    case FormatAac: return "A_AAC, " + Quoted(entry.path) + "\n";
    default: return std::string();
    }
}

}  // namespace

std::string CTSMuxer::GetVersionInfo(Task*) { return GetToolOutput(GetPath().c_str(), nullptr, "Usage:", nullptr); }
const char* CTSMuxer::GetFormats() {
    return "LC-AAC|HE-AAC|HE-AAC V2|PCM|AC-3|MP2|MP3|H.264|MPEG1|MPEG2|WMV 8|WMV 9|MPEG TS|M2TS";
}
std::string CTSMuxer::GetPath() { return PrefText("muxer.tsmuxer.path"); }

// The meta file's name is the task's temporary file with the suffix the key holds.
std::string CTSMuxer::MetaPath(TranscodeJob* job) {
    return GetVariable(job ? job->task : nullptr, job, "TempFile") + PrefText("muxer.tsmuxer.meta");
}

std::string CTSMuxer::MetaText(TranscodeJob* job) {
    std::string text = FirstLine(job);
    for (const MuxStreamEntry* entry : VideoEntries(*job)) text += VideoLine(*entry);
    for (const MuxStreamEntry* entry : AudioEntries(*job)) text += AudioLine(*entry);
    return text;
}

std::string CTSMuxer::BuildCommand(TranscodeJob* job, const std::string& output) {
    if (!job) return Record(std::string());
    // For Blu-ray and AVCHD output the tool writes a directory structure, so it is given the
    // destination directory instead of a file name.
    std::string destination =
        GetPrefInt("muxer.tsmuxer.output") ? GetVariable(job->task, job, "DestDir") : output;
    return Record(Quoted(GetPath()) + " " + Quoted(MetaPath(job)) + " " + Quoted(destination));
}

// The meta text is made from the job here, not kept from BuildCommand, so a
// second job between the two calls cannot change what this one writes.
bool CTSMuxer::Run(TranscodeJob* job, const std::string& output) {
    std::string command = BuildCommand(job, output);
    // A null job yields an empty command and has to stop here, because MetaText and the task
    // lookup below dereference the job.
    if (command.empty()) return false;
    std::string meta = MetaPath(job);
    // The tool reads this file as soon as it starts, so a failed save ends the run before the tool
    // is launched.
    if (SaveTextFile(meta.c_str(), MetaText(job)) != 0) return false;
    int code = RunMuxCommand(command, job->task);
    RemoveFile(meta.c_str(), 0);
    return code == 0;
}

std::string CTSMuxer::GetOutputExtension(TranscodeJob* job) {
    // A null job gets "ts", the same as any container other than M2TS.
    return job && job->container == ContainerM2ts ? "m2ts" : "ts";
}
