/*
 * Replaces each $(name) in a template with a value from the job, the task, the preferences, the
 * engine or the clock. GetVariable looks up one name, and an unknown one gives an empty text.
 * Expand walks the template and lets a fitter adapt each value before it is appended; the public
 * functions differ in that fitter: none for plain text, quoting for command lines, separator
 * removal for file names. A job's own task replaces the task passed in. Inserted values are not
 * expanded again, so a tag containing $(name) stays as it is.
 */
#include "core/job/variables.h"

#include "core/job/audio_source.h"
#include "core/host/engine_host.h"
#include "core/job/frame_rate.h"
#include "core/tasks/join_paths.h"
#include "core/job/output_name.h"
#include "core/files/path_text.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/job/video_source.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/md5.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string_view>

namespace {

std::string Number(long long value) { return FormatInt(value); }

const AudioStreamInfo* FirstAudioStream(const Task* task) {
    return task && !task->audioStreams.empty() ? &task->audioStreams[0] : nullptr;
}

// A tag with its double quotes turned into apostrophes; the fallback when the task has none.
std::string TagText(const OwnedText& tag, const char* fallback) {
    if (!tag.get() || !*tag.get()) return fallback;
    std::string text = tag.get();
    // ExpandCommandLine counts the double quotes already written to decide how to fit the next
    // value, so a tag must not add any.
    for (char& c : text)
        if (c == '"') c = '\'';
    return text;
}

// A format for one integer: text, "%%", and exactly one conversion d, i, u,
// x, X or o with flags, width and precision. Widths beyond what the value's
// buffer can show are refused, as are all other conversions.
bool IsSingleIntegerFormat(const char* format) {
    // The format comes from the template and reaches snprintf with a single int, so a second
    // conversion or a %s would read an argument that was not passed.
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (*++p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        int width = 0, precision = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) width = width * 10 + (*p - '0');
        if (*p == '.')
            for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p) precision = precision * 10 + (*p - '0');
        // The end of the text is tested before strchr, which also finds the terminating zero;
        // otherwise a format ending in a lone % would pass and the loop would run beyond it.
        // Length modifiers such as the l in %ld are refused as well, because the argument is a
        // plain int.
        if (width > 64 || precision > 64 || !*p || !std::strchr("diuxXo", *p)) return false;
        ++conversions;
    }
    return conversions == 1;
}

// The value formatted, cut to at most maxLength characters; empty for a format refused.
std::string FormatInteger(const char* format, int value, size_t maxLength) {
    if (!IsSingleIntegerFormat(format)) return std::string();
    char text[160];
    // Long literal text in the format is cut by snprintf at 159 characters, before maxLength
    // applies.
    std::snprintf(text, sizeof text, format, value);
    return std::string(text).substr(0, maxLength);
}

std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Takes what follows "Now" in the variable's name. The C library counts months from 0 and years
// from 1900, hence the additions; WeekDay runs from 00 for Sunday to 06.
std::string NowPart(std::string_view part) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (part == "Year") return Number(local.tm_year + 1900);
    if (part == "Month") return TwoDigits(local.tm_mon + 1);
    if (part == "Day") return TwoDigits(local.tm_mday);
    if (part == "Hour") return TwoDigits(local.tm_hour);
    if (part == "Min") return TwoDigits(local.tm_min);
    if (part == "Sec") return TwoDigits(local.tm_sec);
    if (part == "WeekDay") return TwoDigits(local.tm_wday);
    return std::string();
}

// "kztemp" or "kzpass" with the process id, the last 12 digits of the
// source's MD5 and what keeps the job (the task's, without one) apart from
// other jobs of the same source.
std::string TempStem(const Task* task, const TranscodeJob* job, const char* kind) {
    char digest[33];
    // The digest is 32 hex digits and a terminator; starting at digit 20 leaves the last 12.
    GetMD5String(task ? task->source.str() : "", digest);
    if (!job && task) job = task->job;
    return kind + Number(getpid()) + (digest + 20) + (job ? job->tempName.Suffix() : std::string());
}

std::string SourceFileName(const Task* task) {
    std::string source = task ? task->source.str() : "";
    if (source.find("://") != std::string::npos) {
        std::string name;
        for (char c : source) {
            if (c == ' ' || c == '/') {
                if (name.empty() || name.back() != '_') name += '_';
                continue;
            }
            if (c != '*' && c != ':' && c != '?') name += c;
        }
        return name;
    }
    std::string name = source.substr(SourceFolder(source).size());
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string SourceFileExt(const Task* task) {
    std::string source = task ? task->source.str() : "";
    size_t dot = source.rfind('.');
    // A dot inside a folder name starts no extension: "/my.dir/clip" has none.
    return dot == std::string::npos || dot < SourceFolder(source).size() ? std::string() : source.substr(dot + 1);
}

std::string AudioFiles(const TranscodeJob* job) {
    if (!job) return std::string();
    std::string list;
    for (const MuxStreamEntry& entry : job->muxStreams)
        if (entry.type == MuxStreamAudio && !entry.path.empty()) list += EscapeInsideQuotes(entry.path) + "\" \"";
    // Entries a and b leave a" "b" and a space. The quote before a has to stand in the template,
    // while the one after b is already there.
    if (!list.empty()) list.pop_back();
    return list;
}

std::string AudioBytes(const Task* task, const TranscodeJob* job) {
    const AudioStreamInfo* stream = FirstAudioStream(task);
    if (!stream) return "0";
    // An opened source knows its real byte rate; otherwise it follows from the stream, 16 bits * 2
    // channels * 44100 / 8 = 176400. The cast comes first so that the product cannot overflow an
    // int.
    int64_t bytesPerSecond = job && job->audioSources[0]
                                 ? job->audioSources[0]->header.bytesPerSecond
                                 : int64_t(stream->sampleBits) * stream->channels * stream->sampleRate / 8;
    // Milliseconds times bytes per second, rounded down to a multiple of 8: 1501 ms at 88200 gives
    // 132388, then 132384.
    return Number(int64_t(task->duration) * bytesPerSecond / 1000 / 8 * 8);
}

std::string UserInput(Task* task) {
    if (!task) return std::string();
    // Cleared before asking, so an old answer cannot be taken for a new one. The answer is read as
    // soon as the event call returns, so the host must have stored it by then. Each $(UserInput)
    // in a template asks again.
    task->userInput.reset();
    SendHostEvent(HostEvent::TextCommand, HostArg("user_input"), HostArg(task));
    std::string text = task->userInput.str();
    task->userInput.reset();
    return text;
}

std::string PresetFileName() {
    std::string path = CurrentPresetPath();
    size_t slash = path.rfind(PathSeparator(path));
    if (slash != std::string::npos) path.erase(0, slash + 1);
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string SourceFile(Task* task, TranscodeJob* job) {
    if (job && job->videoSource) return job->videoSource->GetVideoSourcePath(task, nullptr);
    return JoinTaskPaths(task, nullptr);
}

// A job value of 0 counts as not set and takes the fallback. Widening to 64 bits keeps the factor
// of 1000 from overflowing.
std::string Bitrate(int jobValue, int fallback, int factor) { return Number(int64_t(jobValue ? jobValue : fallback) * factor); }

// How a value is fitted into its place: the variable's name, the value, the
// text expanded so far and the rest of the template after the variable.
using ValueFitter = std::function<void(const std::string& name, std::string& value, const std::string& before,
                                       const char* after)>;

std::string Expand(TranscodeJob* job, const char* text, Task* task, const ValueFitter& fit) {
    if (job) task = job->task;
    if ((!job && !task) || !text) return std::string();
    std::string out;
    for (const char* p = text; *p;) {
        // A "$(" with no closing parenthesis after it is copied as ordinary text.
        const char* close = p[0] == '$' && p[1] == '(' ? std::strchr(p + 2, ')') : nullptr;
        if (!close) {
            out += *p++;
            continue;
        }
        std::string name(p + 2, close);
        std::string value = GetVariable(task, job, name.c_str());
        if (fit) fit(name, value, out, close + 1);
        out += value;
        p = close + 1;
    }
    return out;
}

}  // namespace

// The values of these two can hold several paths with their own quotes, so ExpandCommandLine
// inserts them unchanged; quoting them again would turn the list into one argument.
bool IsQuotedListVariable(const char* name) {
    return name && (std::strcmp(name, "SourceFile") == 0 || std::strcmp(name, "AudioFiles") == 0);
}

std::string GetVariable(Task* task, TranscodeJob* job, const char* name) {
    if (!name) return std::string();
    const std::string_view n = name;
    const AudioStreamInfo* stream = FirstAudioStream(task);
    const int processed = GetEngineHost().stats.processedFiles;

    if (n == "DestFile") return GetOutputFileName(task, job, job && !job->videoEnabled);
    if (n == "DestFileAudio") return GetOutputFileName(task, job, true);
    if (n == "DestDir") {
        std::string dir = GetPrefString("overall.task.destdir");
        // Without a destination folder in the preferences the output goes beside the source.
        return dir.empty() && task ? SourceFolder(task->source.str()) : dir;
    }
    if (n == "TempDir") return GetPrefString("overall.task.tempdir");
    // Only the exact name gets the temporary folder in front; a longer name starting with TempFile
    // gives the bare file name. Jobs with an index above 0 add it, as in "-1".
    if (n.starts_with("TempFile")) {
        std::string file = TempStem(task, job, "kztemp");
        if (job && job->index > 0) file += "-" + Number(job->index);
        return n == "TempFile" ? GetPrefString("overall.task.tempdir") + file : file;
    }
    if (n == "PassLogFile") return GetPrefString("overall.task.tempdir") + TempStem(task, job, "kzpass") + ".log";
    if (n == "AppPath") return GetAppPath();
    if (n == "ProcessID") return Number(getpid());
    if (n == "PresetFile") return CurrentPresetPath();
    if (n == "PresetFileName") return PresetFileName();
    // "Counter" has seven characters and the eighth is skipped as a separator: after 2 processed
    // files, "Counter,5" gives 2 + 5 - 1 = 6, plain "Counter" gives 2.
    if (n.starts_with("Counter")) return Number(processed + (n.size() > 8 ? ParseLeadingInt(n.substr(8)) - 1 : 0));
    if (n.starts_with("Now")) return NowPart(n.substr(3));
    // The name itself is the format: $(%03d) after 7 processed files gives 007.
    if (n.starts_with("%")) return FormatInteger(name, processed, 31);
    if (n == "VideoBitrate") return Bitrate(job ? job->videoBitrate : 0, GetPrefInt("overall.video.bitrate"), 1);
    if (n == "VideoBitrate*1K") return Bitrate(job ? job->videoBitrate : 0, GetPrefInt("overall.video.bitrate"), 1000);
    if (n == "AudioBitrate") return Bitrate(job ? job->audioBitrate : 0, 128, 1);
    if (n == "AudioBitrate*1K") return Bitrate(job ? job->audioBitrate : 0, 128, 1000);
    if (n == "AudioFiles") return AudioFiles(job);
    // With a job its own audio format answers, even while that is still 0; the task's stream is
    // asked only when there is no job.
    if (n == "SampleRate") return job ? Number(job->audioFormat.sampleRate) : stream ? Number(stream->sampleRate) : "";
    if (n == "SampleRateKhz") return job ? Number(job->audioFormat.sampleRate / 1000) : "";
    if (n == "SampleBits") return job ? Number(job->audioFormat.bitsPerSample) : "";
    if (n == "Channels") return job ? Number(job->audioFormat.channels) : stream ? Number(stream->channels) : "";
    if (n == "VideoWidth") return job ? Number(job->format.width) : "";
    if (n == "VideoHeight") return job ? Number(job->format.height) : "";
    // The names above work without a task; those below read its fields, so they must stay behind
    // this test.
    if (!task) return std::string();

    if (n == "SourceFile") return SourceFile(task, job);
    if (n == "SourceFileName") return SourceFileName(task);
    if (n == "SourceFileExt") return SourceFileExt(task);
    if (n == "SourceFileSize") return Number(task->size);
    if (n == "SourceFileDuration") return Number(task->duration);
    // Dividing as double keeps the fraction: 1500 over 1000 ms gives 1500, where whole numbers
    // would give 1000. An unknown duration gives 0 instead of a division by zero.
    if (n == "SourceFileBitrate")
        return Number(task->duration > 0 ? static_cast<long long>(double(task->size) / task->duration * 1000) : 0);
    if (n == "SubtitleFile") return task->subtitle.str();
    if (n == "Title") return TagText(task->title, "Untitled");
    if (n == "Artist") return TagText(task->artist, "Unknown artist");
    if (n == "Album") return TagText(task->album, "");
    if (n == "Comment") return TagText(task->comment, "");
    if (n == "Genre") return task->genre.str();
    if (n == "Year") return task->year ? Number(task->year) : "";
    if (n == "Track") return task->trackNumber ? Number(task->trackNumber) : "";
    // What follows the comma is the format: "Track,%02d" for track 5 gives 05.
    if (n.starts_with("Track,"))
        return task->trackNumber ? FormatInteger(name + 6, task->trackNumber, 63) : "";
    if (n == "VideoFPS") return GetFrameRateText(task);
    if (n == "AudioFile") return task->flags & TaskUsesAudioFile ? task->audioFile.str() : "";
    if (n == "AudioBytes") return AudioBytes(task, job);
    if (n == "UserInput") return UserInput(task);
    return std::string();
}

std::string ExpandVariables(TranscodeJob* job, const char* text, Task* task) { return Expand(job, text, task, nullptr); }

std::string ExpandCommandLine(TranscodeJob* job, const char* text, Task* task) {
    return Expand(job, text, task, [](const std::string& name, std::string& value, const std::string& before, const char* after) {
        if (IsQuotedListVariable(name.c_str())) return;
        // An odd number of quotes so far means the variable stands inside a quoted argument. In -o
        // "$(DestFile)" one quote precedes it, so the value is only escaped, and the escaping is
        // told whether the closing quote follows directly; in -o $(DestFile) it gets quotes of its
        // own.
        size_t quotes = std::count(before.begin(), before.end(), '"');
        if (quotes % 2 == 1) value = EscapeInsideQuotes(value, *after == '"');
        else value = QuoteArgument(value);
    });
}

std::string ExpandFileNameFormat(TranscodeJob* job, const char* text, Task* task) {
    // Separators within a value become underscores, so a title like "A/B" cannot open a folder;
    // those written in the template itself still do.
    std::string name = Expand(job, text, task, [](const std::string&, std::string& value, const std::string&, const char*) {
        for (char& c : value)
            if (c == '/' || c == '\\') c = '_';
    });
    // Folder levels that would climb out: "." and ".." become "_".
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        std::string_view level(name.data() + start, end - start);
        if (level == "." || level == "..") {
            name.replace(start, level.size(), "_");
            // The replacement may be shorter than the level, so the end is set anew: "../a"
            // becomes "_/a" and the next level starts at 2.
            end = start + 1;
        }
        start = end + 1;
    }
    return name;
}
