// The output file name of a job: the folder, the name (from the source, the
// alias, the common source folder or the file-name format), the part and job
// numbers, the extension of the encoder or multiplexer that writes it, and
// the clean-up that keeps the name a file of that folder.
#include "core/job/output_name.h"

#include "core/job/audio_encoder.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/job/muxer.h"
#include "core/files/file_types.h"
#include "core/files/path_text.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/job/video_encoder.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// What the Windows tools call "NUL".
constexpr const char* kNullDevice = "/dev/null";

// Set while a name is computed on this thread: a file-name format that names
// "$(DestFile)" would otherwise compute itself without end.
thread_local bool t_naming = false;

class NamingGuard {
public:
    NamingGuard() { t_naming = true; }
    ~NamingGuard() { t_naming = false; }
    NamingGuard(const NamingGuard&) = delete;
    NamingGuard& operator=(const NamingGuard&) = delete;
};

// Everything from the last '.' of the last folder level on removed.
std::string WithoutExtension(std::string_view path) { return std::string(path.substr(0, ExtensionStart(path))); }

// "_transcoded" before the last '.', so the output never replaces its source.
std::string KeptOffSource(std::string name, const std::string& source) {
    if (strcasecmp(name.c_str(), source.c_str()) != 0) return name;
    size_t dot = name.rfind('.');
    name.insert(dot == std::string::npos ? name.size() : dot, "_transcoded");
    return name;
}

// Characters file systems refuse, from `from` on. '/' is the folder separator
// of this system and is left to the folder levels the name means to make.
void ReplaceReserved(std::string& name, size_t from, char separator) {
    for (size_t i = from; i < name.size(); ++i) {
        char c = name[i];
        if (std::strchr("*:;?|", c) || (c == '/' && separator != '/')) name[i] = '_';
    }
}

size_t CountCharacters(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first n UTF-8 characters.
std::string FirstCharacters(std::string_view text, size_t n) {
    size_t i = 0;
    for (size_t seen = 0; i < text.size(); ++i) {
        if ((text[i] & 0xC0) != 0x80 && seen++ == n) break;
    }
    return std::string(text.substr(0, i));
}

CEncoder* CurrentAudioEncoder(const TranscodeJob& job) {
    int track = std::clamp(job.currentAudioTrack, 0, 1);
    return job.audioEncoders[track];
}

std::string ExtensionOf(CEncoder* encoder) { return encoder ? encoder->GetExtension() : ""; }

std::string OutputExtension(TranscodeJob& job, bool audioName) {
    std::string forced = GetPrefString("overall.output.forceFileExt");
    if (!forced.empty()) return forced;
    if (job.phase >= JobNaming) {
        if (job.muxer) return job.muxer->GetOutputExtension(&job);
        return ExtensionOf(job.videoEnabled ? static_cast<CEncoder*>(job.videoEncoder) : CurrentAudioEncoder(job));
    }
    if (!audioName) return ExtensionOf(job.videoEncoder);
    std::string extension;
    if (job.audioOutputs > 1 && job.currentAudioTrack > 0) extension = FormatInt(job.currentAudioTrack) + ".";
    return extension + ExtensionOf(CurrentAudioEncoder(job));
}

// The file name without folder and extension.
std::string BaseName(Task* task, TranscodeJob* job, char separator) {
    const std::string source = task->source.str();
    if (GetPrefInt("overall.automation.formatting")) {
        const char* format = GetPrefString("overall.automation.fileNameFormat");
        const bool hasTitle = task->title.get() && *task->title.get();
        const bool tagged = (task->flags & TaskHasTags) && (!std::strstr(format, "$(Title)") || hasTitle);
        if (tagged || std::strchr(format, separator)) return ExpandFileNameFormat(job, format, task);
        return GetVariable(task, job, "SourceFileName");
    }
    const bool hasAlias = task->alias.get() && *task->alias.get();
    const size_t common = static_cast<size_t>(std::max(TheEngineState().commonSourceLength, 0));
    std::string base;
    if (hasAlias) base = task->alias.get();
    else if (common > 0 && common < source.size()) base = WithoutExtension(StripDrive(source.substr(common)));
    else base = GetVariable(task, job, "SourceFileName");
    if (!(task->flags & TaskFixedDest) && !hasAlias) {
        if (task->track) base += ".track" + FormatInt(task->track);
        if (task->chapter) base += ".chapter" + FormatInt(task->chapter);
    }
    return base;
}

// The name a final output is written under while its job runs (unfinished_outputs.h);
// names that are no local file stay as they are.
std::string WrittenName(TranscodeJob& job, const std::string& finalName) {
    if (IsNetworkPath(finalName.c_str()) || IsNullOutput(finalName)) return finalName;
    return job.unfinished.NameFor(finalName);
}

}  // namespace


std::string SourceFolder(std::string_view source) {
    size_t at = source.rfind(PathSeparator(source));
    return at == std::string_view::npos ? std::string() : std::string(source.substr(0, at + 1));
}

std::string GetOutputFileName(Task* task, TranscodeJob* job, bool audioName) {
    if (!task || !job || t_naming) return std::string();
    NamingGuard guard;
    const EngineHost& host = GetEngineHost();
    const auto mode = static_cast<TaskMode>(host.taskMode);
    const std::string source = task->source.str();

    if (job->noPrompts) return "-";
    if (mode == TaskMode::Streaming && GetPrefInt("overall.streaming.protocol") == 0) {
        const char* port = audioName ? "overall.streaming.audioPort" : "overall.streaming.videoPort";
        return std::string("rtp://") + GetPrefString("overall.streaming.dest") + ":" + FormatInt(GetPrefInt(port));
    }
    const char separator = PathSeparator(source);
    std::string name;          // folder and name, up to the extension
    size_t folderLength = 0;   // where the name starts
    bool urlFolder = false;
    bool tempStream = false;
    if (job->muxer && job->phase < JobNaming && job->container != ContainerRaw) {
        // An elementary stream for the multiplexer.
        if (mode == TaskMode::Benchmark) return kNullDevice;
        name = GetVariable(task, job, "TempFile");
        folderLength = NameStart(name);
        tempStream = true;
    } else {
        const char* destination = task->destFile.get();
        if ((task->flags & TaskFixedDest) && destination && *destination) {
            if (mode != TaskMode::Split) return WrittenName(*job, KeptOffSource(destination, source));
            name = destination;
            name.erase(std::min(name.rfind('.'), name.size()));
            folderLength = NameStart(name);
        } else {
            if (mode == TaskMode::Benchmark) return kNullDevice;
            std::string folder = GetPrefString("overall.task.destdir");
            // A stream or a disc track has no folder of its own to write into.
            const bool folderless = IsNetworkPath(source.c_str()) || GetFileType(source.c_str()).formatId == FormatAudioCdTrack;
            if (folder.empty()) folder = folderless ? GetPrefString("overall.task.tempdir") : SourceFolder(source);
            urlFolder = folder.find("://") != std::string::npos;
            // A bare source name has no folder; a separator would put the output at the root.
            if (!urlFolder && !folder.empty() && folder.back() != separator) folder += separator;
            folderLength = folder.size();
            name = folder + BaseName(task, job, separator);
        }
        if (TheEngineState().splitSegment > 0) name += FormatInt(TheEngineState().splitSegment);
    }
    if (job->index > 0) name += "_" + FormatInt(job->index);

    std::string extension = OutputExtension(*job, audioName);
    if (strcasecmp((name + "." + extension).c_str(), source.c_str()) == 0) {
        name += "_transcoded";  // never the source itself
    } else if (!urlFolder) {
        ReplaceReserved(name, std::max<size_t>(3, folderLength), separator);
        ReplaceReserved(extension, 0, separator);
    }
    // The sample of the test phase keeps its extension, which tools choose their format by.
    if (task->testPhase) name += "_sample";

    const int limit = GetPrefInt("overall.output.maxFileNameLen");
    const size_t start = NameStart(name);
    if (limit > 0 && CountCharacters(std::string_view(name).substr(start)) > static_cast<size_t>(limit))
        name = name.substr(0, start) + FirstCharacters(std::string_view(name).substr(start), static_cast<size_t>(limit));
    name += "." + extension;
    return tempStream || urlFolder ? name : WrittenName(*job, name);
}
