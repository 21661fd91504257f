#include "core/prefs/pref_access.h"
#include "encoders/mux_support.h"
#include "encoders/muxers.h"
#include "kzcommon/file_utils.h"

#include <strings.h>

namespace {

bool HasM4aExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    return dot != std::string::npos && strcasecmp(path.c_str() + dot + 1, "m4a") == 0;
}

// Takes the AAC track out of an MP4 audio file beside it. The entry names the
// raw file only once MP4Box made it, and only then is the MP4 file deleted:
// a failed extraction keeps the audio.
void ExtractM4aAudio(MuxStreamEntry& entry, Task* task) {
    std::string raw = entry.path.substr(0, entry.path.rfind('.') + 1) + "aac";
    std::string command = Quoted(PrefText("muxer.mp4box.path")) + " -raw 1 " + Quoted(entry.path) + " -out " +
                          Quoted(raw);
    if (RunMuxCommand(command, task) != 0 || !FileExist(raw.c_str())) return;
    RemoveFile(entry.path.c_str(), 0);
    entry.path = raw;
}

}  // namespace

std::string CPMPMuxer::GetVersionInfo(Task*) { return GetToolOutput(GetPath().c_str(), nullptr, nullptr, nullptr); }
const char* CPMPMuxer::GetFormats() { return "MP3|LC-AAC|Xvid|H.264|PMP"; }
std::string CPMPMuxer::GetPath() { return PrefText("muxer.pmp.path"); }

std::string CPMPMuxer::BuildCommand(TranscodeJob* job, const std::string& output) {
    std::string command = Quoted(GetPath());
    if (job) {
        for (const MuxStreamEntry* entry : VideoEntries(*job)) command += " -v " + Quoted(entry->path);
        for (MuxStreamEntry& entry : job->muxStreams) {
            if (entry.path.empty() || entry.type != MuxStreamAudio) continue;
            if (HasM4aExtension(entry.path)) ExtractM4aAudio(entry, job->task);
            command += " -a " + Quoted(entry.path);
        }
        command += " -w " + FormatInt(job->format.width) + " -h " + FormatInt(job->format.height) + " -r " +
                   FormatInt(job->format.fpsNum) + " -s " + FormatInt(job->format.fpsDen);
    }
    return Record(command + ExtraOptions("muxer.pmp.options") + " -o " + Quoted(output));
}
