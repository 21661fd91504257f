#include "core/output/post_tools.h"

#include "core/tools/child_process.h"
#include "core/files/file_moves.h"
#include "core/files/file_types.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/job/muxer.h"
#include "core/files/path_text.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/task_control.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kMp4TagWriter = "AtomicParsley";
constexpr int kXmlDumpTimeoutMs = 60 * 1000;

// In double quotes, escaped so the tool receives exactly the text as one argument.
std::string Quoted(std::string_view text) { return "\"" + EscapeInsideQuotes(text) + "\""; }

// The tool ran to a good end and wrote something.
bool ToolWrote(const std::string& commandLine, Task* task, const std::string& written) {
    return RunMuxCommand(commandLine, task) == 0 && GetFileBytes(written.c_str()) > 0;
}

// The finished copy takes the original's name; 0 when it did.
int ReplaceWith(const std::string& copy, const std::string& original) {
    if (std::rename(copy.c_str(), original.c_str()) == 0) return 0;
    RemoveRegularFile(copy, 0);
    return -1;
}

// The options in the atom tool's settings file: one argument a line; blank
// lines and lines starting with '#' or ';' are left out.
std::string AtomToolOptions() {
    std::string text;
    const char* settings = GetPrefString("muxer.atom.ini");
    if (!*settings || LoadTextFile(settings, text) < 0) return std::string();
    std::string options;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        if (!line.empty() && line.front() != '#' && line.front() != ';') options += " " + Quoted(line);
        start = end + 1;
    }
    return options;
}

struct TagField {
    const char* name;
    std::string value;  // empty: not set
};

// The task's tags that are set, under FFmpeg's metadata names; track and year only when not 0.
std::vector<TagField> TaskTags(const Task& task) {
    std::vector<TagField> tags;
    auto text = [&](const char* name, const OwnedText& field) {
        if (field.get() && *field.get()) tags.push_back({name, field.get()});
    };
    text("title", task.title);
    text("artist", task.artist);
    text("album", task.album);
    if (task.trackNumber) tags.push_back({"track", FormatInt(task.trackNumber)});
    if (task.year) tags.push_back({"date", FormatInt(task.year)});
    text("genre", task.genre);
    text("comment", task.comment);
    return tags;
}

const char* AtomicParsleyOption(std::string_view name) {
    if (name == "track") return "--tracknum";
    if (name == "date") return "--year";
    if (name == "title") return "--title";
    if (name == "artist") return "--artist";
    if (name == "album") return "--album";
    if (name == "genre") return "--genre";
    return "--comment";
}

// flvmeta writes no XML file itself: its dump of the updated metadata is kept
// beside the video under the video's name with ".xml".
int SaveFlvMetadataXml(const std::string& file) {
    const std::string command = Quoted(GetPrefString("muxer.flvmdi.path")) + " -D -x " + Quoted(file);
    CChildProcess child(GrowableOutput | PipeStdout);
    if (!child.Run(command.c_str())) return -1;
    child.ReadAll(kXmlDumpTimeoutMs);
    int code = -1;
    if (child.Wait(kXmlDumpTimeoutMs) == 0) child.Kill();
    child.GetExitCode(&code);
    const std::string xml = child.GetOutput();
    child.Close();
    if (code != 0 || !xml.starts_with("<?xml")) return -1;
    return SaveTextFile((RemoveExtension(file) + ".xml").c_str(), xml);
}

int FailTags(Task* task) {
    SetTaskError(TaskError::Tagging, task);
    return -1;
}

int WriteMp4Tags(const std::string& output, Task* task, const std::vector<TagField>& tags) {
    std::string command = Quoted(kMp4TagWriter) + " " + Quoted(output);
    for (const TagField& tag : tags)
        command += std::string(" ") + AtomicParsleyOption(tag.name) + " " + Quoted(tag.value);
    command += " --overWrite";
    SendHostEvent(HostEvent::CommandLine, HostArg(command.c_str()));
    return RunMuxCommand(command, task) == 0 ? 0 : FailTags(task);
}

// FFmpeg copies the streams into a file beside the output with the tags set;
// the copy replaces the output only when it was written.
int WriteAudioTags(const std::string& output, Task* task, const std::vector<TagField>& tags) {
    const std::string extension = "." + GetFileExt(PathString(output).GetFileName());
    const std::string copy = CreateUniqueFile(RemoveExtension(output) + ".tags-", extension);
    if (copy.empty()) return FailTags(task);
    std::string command = Quoted(GetPrefString("videoenc.ffmpeg.path")) + " -nostdin -v error -i " + Quoted(output) +
                          " -map 0 -c copy";
    for (const TagField& tag : tags) command += " -metadata " + Quoted(std::string(tag.name) + "=" + tag.value);
    command += " -y " + Quoted(copy);
    SendHostEvent(HostEvent::CommandLine, HostArg(command.c_str()));
    if (ToolWrote(command, task, copy) && ReplaceWith(copy, output) == 0) return 0;
    RemoveRegularFile(copy, 0);
    return FailTags(task);
}

}  // namespace

int RunFlvMetadataTool(Task* task, const std::string& file) {
    // flvmeta writes the updated file beside the original, which it then replaces.
    const std::string copy = CreateUniqueFile(file + ".meta-", "");
    if (copy.empty()) return -1;
    std::string command = Quoted(GetPrefString("muxer.flvmdi.path")) + " -U";
    if (GetPrefInt("muxer.flvmdi.keyframe")) command += " -k";
    if (!GetPrefInt("muxer.flvmdi.lastsec")) command += " -s";
    command += " " + Quoted(file) + " " + Quoted(copy);
    if (ToolWrote(command, task, copy) && ReplaceWith(copy, file) == 0)
        return GetPrefInt("muxer.flvmdi.xml") ? SaveFlvMetadataXml(file) : 0;
    RemoveRegularFile(copy, 0);
    Logger("").LogFormat("The FLV metadata tool failed on %s", file.c_str());
    return -1;
}

int RunAtomTool(const std::string& input, const std::string& output) {
    const std::string written = output.empty() ? input + "_atom" : output;
    // Made here and now: a file of that name from an earlier run is never taken for the tool's work.
    if (!CreateNewFile(written)) {
        Logger("").LogFormat("The atom tool's output %s is in the way", written.c_str());
        return -1;
    }
    std::string command = Quoted(GetPrefString("muxer.atom.path")) + " " + Quoted(input) + AtomToolOptions() +
                          " --output " + Quoted(written);
    SendHostEvent(HostEvent::CommandLine, HostArg(command.c_str()));
    if (ToolWrote(command, nullptr, written) && (!output.empty() || ReplaceWith(written, input) == 0)) return 0;
    RemoveRegularFile(written, 0);
    return -1;
}

int WriteTags(const std::string& output, Task* task) {
    if (!task || !(task->flags & TaskHasTags)) return 0;
    const std::vector<TagField> tags = TaskTags(*task);
    const FileTypeInfo& type = GetFileType(output.c_str());
    if (type.formatId == FormatMpeg4Audio || type.formatId == FormatMpeg4Video) return WriteMp4Tags(output, task, tags);
    if (type.category & CategoryAudio) return WriteAudioTags(output, task, tags);
    return FailTags(task);
}
