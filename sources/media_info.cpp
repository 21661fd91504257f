/*
 * Runs external command-line tools on a task's source and turns their printed reports into the
 * task's streams, duration, bit rate, container and tags. A Probe starts its tool through RunTool,
 * which hands over the complete output or nothing, and a FillTaskFrom function then parses that
 * text, so parsing needs no process of its own. Stream entries are looked up by id in the task's
 * lists, so a later report updates entries that an earlier one made. Durations are kept in
 * milliseconds and bit rates in bits per second.
 */
#include "sources/media_info.h"

#include "core/tools/child_process.h"
#include "core/tasks/owned_text.h"
#include "core/tasks/task.h"
#include "kzcommon/charset.h"
#include "kzcommon/cxml.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool NameIs(const char* name, const char* field) { return strcasecmp(name, field) == 0; }

// mediainfo writes the format as "Format_String" where the report once said "Format".
bool IsFormatField(const char* name) { return NameIs(name, "Format") || NameIs(name, "Format_String"); }

const char* ValueOf(const XmlNode& node) { return node.child_value(); }

int IntOf(const XmlNode& node) { return ParseLeadingInt(ValueOf(node)); }

// Calls field(name, value, node) for each child element of a section, in order.
template <typename Field>
void ForEachField(const XmlNode& section, Field field) {
    // Text and comment nodes between the elements are passed over, so a callback sees elements
    // alone.
    for (XmlNode node = section.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element) field(node.name(), ValueOf(node), node);
}

// The description with stream id `id` or a new one at the end.
template <typename Info>
Info* FindOrAppend(std::vector<Info>& list, int32_t id, bool& appended) {
    // The pointer returned points into the vector, so it holds only until the list next grows.
    appended = false;
    for (Info& info : list)
        if (info.id == id) return &info;
    list.emplace_back();
    list.back().id = id;
    appended = true;
    return &list.back();
}

int32_t IdOfSection(const XmlNode& section, bool& hasId) {
    // A missing id is reported apart from the number, because 0 is also a possible stream id.
    XmlNode idNode = section.child("ID_String");
    hasId = bool(idNode);
    return hasId ? IntOf(idNode) : 0;
}

VideoStreamInfo* ChooseVideo(Task* task, const XmlNode& section) {
    bool hasId = false;
    const int32_t id = IdOfSection(section, hasId);
    std::vector<VideoStreamInfo>& list = task->videoStreams;
    // Without an id there is nothing to match, so the section describes the first entry, which is
    // created if needed.
    if (list.empty() || !hasId) {
        if (list.empty()) list.emplace_back();
        return &list.front();
    }
    // Copied before the lookup, because an append may move the vector's storage and makes back()
    // the new entry.
    const int32_t lastNum = list.back().fpsNum;
    const int32_t lastDen = list.back().fpsDen;
    bool appended = false;
    VideoStreamInfo* info = FindOrAppend(list, id, appended);
    if (appended) {
        // A new stream inherits the frame rate of the one that was last. If that rate is set,
        // ReadVideo keeps it and does not take the section's own FrameRate_String.
        info->fpsNum = lastNum;
        info->fpsDen = lastDen;
    }
    return info;
}

AudioStreamInfo* ChooseAudio(Task* task, const XmlNode& section) {
    bool hasId = false;
    const int32_t id = IdOfSection(section, hasId);
    std::vector<AudioStreamInfo>& list = task->audioStreams;
    // As with video, a section without an id goes to the first entry.
    if (!hasId) {
        if (list.empty()) list.emplace_back();
        return &list.front();
    }
    if (list.empty()) {
        list.emplace_back();
        list.front().id = id;
        return &list.front();
    }
    bool appended = false;
    return FindOrAppend(list, id, appended);
}

void SetTag(OwnedText& field, const char* value, CCharset& charset, Task* task) {
    // The charset must already be set up, which FillTaskFromMediaInfoXml does once for all tags.
    // The flag is raised even when the value is empty.
    SetString(&field, charset.Convert(value).c_str());
    task->flags |= TaskHasTags;
}

void ReadGeneral(Task* task, const XmlNode& section, CCharset& charset) {
    ForEachField(section, [&](const char* name, const char* value, const XmlNode& node) {
        if (NameIs(name, "Duration_String")) {
            // A duration already in the task is kept. The other fields here are overwritten by the
            // report.
            if (task->duration == 0) task->duration = ParseDurationText(value);
        } else if (NameIs(name, "OverallBitRate_String")) {
            task->bitrate = ParseBitrateText(value);
        } else if (IsFormatField(name)) {
            // Both spellings of the format field land here, so if a report holds the two, the
            // later one wins.
            SetString(&task->container, value);
        } else if (NameIs(name, "Album")) {
            SetTag(task->album, value, charset, task);
        } else if (NameIs(name, "Performer")) {
            SetTag(task->artist, value, charset, task);
        } else if (NameIs(name, "Track")) {
            SetTag(task->title, value, charset, task);
        } else if (NameIs(name, "Comment")) {
            SetTag(task->comment, value, charset, task);
        } else if (NameIs(name, "Genre")) {
            SetTag(task->genre, value, charset, task);
        } else if (NameIs(name, "Recorded_Date")) {
            // Takes the leading number of the date, so "2009-05-01" gives 2009. Year and track
            // number do not raise TaskHasTags.
            task->year = IntOf(node);
        } else if (NameIs(name, "Track_Position")) {
            task->trackNumber = IntOf(node);
        }
    });
}

// "16:9" or "1.778".
double ParseAspectText(const char* value) {
    double aspect = ParseLeadingDouble(value);
    const char* divider = std::strpbrk(value, "/:");
    if (divider) {
        const double below = ParseLeadingDouble(divider + 1);
        // "16:9" gives 16 / 9 = 1.778. A zero after the divider is ignored, so "16:0" stays 16
        // instead of becoming infinite.
        if (below != 0) aspect /= below;
    }
    return aspect;
}

void ReadVideo(Task* task, const XmlNode& section) {
    VideoStreamInfo* info = ChooseVideo(task, section);
    // Both values are reset for each section, so a stream whose report names no scan type ends as
    // 'p' whatever an earlier probe stored.
    info->scanMode = 'p';
    info->pixelAspect = 1.0;
    ForEachField(section, [&](const char* name, const char* value, const XmlNode& node) {
        if (NameIs(name, "Duration_String")) {
            info->duration = ParseDurationText(value);
        } else if (IsFormatField(name)) {
            SetString(&info->format, value);
        } else if (NameIs(name, "CodecID")) {
            SetString(&info->codec, value);
        } else if (NameIs(name, "Format_Profile")) {
            SetString(&info->profile, value);
        } else if (NameIs(name, "BitRate_String")) {
            info->bitrate = ParseBitrateText(value);
        } else if (NameIs(name, "Width_String")) {
            info->width = IntOf(node);
        } else if (NameIs(name, "Height_String")) {
            info->height = IntOf(node);
        } else if (NameIs(name, "FrameRate_String")) {
            // Only fills a gap: a rate found by an earlier probe or inherited in ChooseVideo
            // stays.
            if (info->fpsNum == 0) GetFraction(ParseLeadingDouble(value), info->fpsNum, info->fpsDen);
        } else if (NameIs(name, "ScanType_String")) {
            info->scanMode = std::strcmp(value, "Interlaced") == 0 ? 't'
                             : std::strcmp(value, "MBAFF") == 0    ? 'M'
                             : std::strcmp(value, "PAFF") == 0     ? 'P'
                                                                   : 'p';
        } else if (NameIs(name, "FrameRate_Mode_String")) {
            // The flag is only ever added here, so one set by an earlier pass survives a report
            // that does not mention it.
            if (std::strcmp(value, "Variable") == 0) info->flags |= VideoVariableFrameRate;
        } else if (NameIs(name, "Format_Settings_FrameMode")) {
            if (std::strcmp(value, "Frame doubling") == 0) info->flags |= VideoFrameDoubling;
        } else if (NameIs(name, "ScanOrder_String")) {
            // Writes the same field as ScanType_String, so whichever element comes later in the
            // report decides. Any order other than "BFF" counts as 't'.
            info->scanMode = std::strcmp(value, "BFF") == 0 ? 'b' : 't';
        } else if (NameIs(name, "DisplayAspectRatio_String")) {
            GetFraction(ParseAspectText(value), info->darNum, info->darDen);
        }
    });
    // The aspect is worked out after the loop because the size and ratio elements may come in any
    // order. Leaving here avoids a division by zero and keeps the pixel aspect at 1.0.
    if (info->width == 0 || info->height == 0) return;
    if (info->darNum != 0 && info->darDen != 0) {
        // Display ratio times height over width: 16:9 at 720x576 gives 16 * 576 / 720 / 9 = 1.422.
        // The cast comes first so that no step is an integer division.
        info->pixelAspect = static_cast<double>(info->darNum) * info->height / info->width / info->darDen;
    } else {
        // With no display ratio known, the pixels are taken as square and the ratio follows from
        // the frame size.
        GetFraction(static_cast<double>(info->width) / info->height, info->darNum, info->darDen);
        info->pixelAspect = 1.0;
    }
}

int32_t ParseSampleRateText(const char* value) {
    float rate = static_cast<float>(ParseLeadingDouble(value));
    // A number below 1000 is taken as kHz: 44.1 becomes 44100, while 48000 is left alone.
    if (rate < 1000.0f) rate *= 1000.0f;
    return static_cast<int32_t>(rate);
}

void ReadAudio(Task* task, const XmlNode& section) {
    AudioStreamInfo* info = ChooseAudio(task, section);
    ForEachField(section, [&](const char* name, const char* value, const XmlNode& node) {
        if (NameIs(name, "Duration_String")) {
            info->duration = ParseDurationText(value);
        } else if (IsFormatField(name)) {
            // For audio the format name is stored as the codec; video keeps format and codec id in
            // separate fields.
            SetString(&info->codec, value);
        } else if (NameIs(name, "BitRate_String")) {
            info->bitrate = ParseBitrateText(value);
        } else if (NameIs(name, "Channel_s__String")) {
            info->channels = IntOf(node);
        } else if (NameIs(name, "SamplingRate_String")) {
            info->sampleRate = ParseSampleRateText(value);
        }
    });
}

// The examined file of a DVD source is the first title set's first (or menu) VOB.
std::string MediaInfoTarget(const Task& task) {
    const char* source = task.source.str();
    if (std::strncmp(source, "dvd://", 6) != 0) return source;
    std::string root = task.discRoot.str();
    // An empty root gets no slash, which would turn the relative file name into one at the file
    // system's root.
    if (!root.empty() && root.back() != '/') root += '/';
    std::string vob = root + "VTS_01_1.VOB";
    // The menu VOB is returned without a check that it exists.
    return FileExist(vob.c_str()) ? vob : root + "VTS_01_0.VOB";
}

// mp4info's table: a comma after the description, each further field two characters on.
const char* NextField(const char* at, const char* end) {
    const char* comma = static_cast<const char*>(std::memchr(at, ',', end - at));
    // The result may equal end when nothing follows the separator, so callers must read it bounded
    // by end. Null means that the row has no further field.
    return comma && comma + 2 <= end ? comma + 2 : nullptr;
}

const char* SkipBlanks(const char* at, const char* end) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    return at;
}

void ReadMP4TrackLine(Task* task, const char* line, const char* end) {
    // The line is not terminated at its end, so each number is parsed through a view that stops
    // there. Rows that do not start with a track number of 1 or more are skipped.
    const int n = ParseLeadingInt(std::string_view(line, end - line), 0);
    if (n < 1) return;
    const char* at = line;
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    while (at < end && *at >= '0' && *at <= '9') ++at;
    // Steps over the one separator after the track number, whatever character it is.
    if (at < end) ++at;
    at = SkipBlanks(at, end);
    // Ensures that the five-letter comparisons and the step past the type word stay inside the
    // line.
    if (end - at < 5) return;
    const bool audio = std::strncmp(at, "audio", 5) == 0;
    const bool video = std::strncmp(at, "video", 5) == 0;
    if (!audio && !video) return;
    const char* description = SkipBlanks(at + 5, end);
    const char* comma = static_cast<const char*>(std::memchr(description, ',', end - description));
    const std::string text(description, comma ? comma : end);
    // Track numbers count from 1 and the stored ids from 0, so track 1 is matched with id 0.
    const int32_t id = n - 1;
    bool appended = false;
    const char* field = NextField(description, end);
    if (audio) {
        AudioStreamInfo* info = FindOrAppend(task->audioStreams, id, appended);
        const size_t firstLetter = text.find_first_not_of('.');
        // Leading dots are dropped from the codec name. A name made of dots alone becomes empty,
        // since npos must not be added to the pointer.
        SetString(&info->codec, firstLetter == std::string::npos ? "" : text.c_str() + firstLetter);
        if (!field) return;
        // Seconds to milliseconds: "10.5 secs" gives 10500. A row that ends early keeps the fields
        // filled so far.
        info->duration = static_cast<int32_t>(ParseLeadingDouble(std::string_view(field, end - field)) * 1000);
        if (!(field = NextField(field, end))) return;
        info->bitrate = ParseLeadingInt(std::string_view(field, end - field)) * 1000;
        if (!(field = NextField(field, end))) return;
        info->sampleRate = ParseLeadingInt(std::string_view(field, end - field));
        // Reached only by rows with every field present; the task ends up with the longest such
        // duration.
        if (info->duration > task->duration) task->duration = info->duration;
        return;
    }
    VideoStreamInfo* info = FindOrAppend(task->videoStreams, id, appended);
    SetString(&info->profile, text.c_str());
    if (!field) return;
    info->duration = static_cast<int32_t>(ParseLeadingDouble(std::string_view(field, end - field)) * 1000);
    if (!(field = NextField(field, end))) return;
    info->bitrate = ParseLeadingInt(std::string_view(field, end - field)) * 1000;
    if (!(field = NextField(field, end))) return;
    // For "352x288 @ 25" the leading number gives the width 352, and the number after the 'x'
    // gives the height 288.
    info->width = ParseLeadingInt(std::string_view(field, end - field));
    const char* x = static_cast<const char*>(std::memchr(field, 'x', end - field));
    if (!x) return;
    info->height = ParseLeadingInt(std::string_view(x + 1, end - x - 1));
    // A video row lengthens the task only if an '@' follows the frame size.
    if (std::memchr(x, '@', end - x) && info->duration > task->duration) task->duration = info->duration;
}

}  // namespace

bool CMediaTool::CanHandle(int, Task*) { return true; }

// Succeeds only with a non-empty report finished within the time limit; the tool's exit code is
// not looked at. Only the tool path is quoted here, so callers must quote any path in the
// arguments.
bool CMediaTool::RunTool(const std::string& arguments, std::string& output) const {
    output.clear();
    if (toolPath.empty()) return false;
    CChildProcess child(PipeStdout | GrowableOutput);
    if (!child.Run((QuoteArgument(toolPath) + " " + arguments).c_str())) return false;
    const int64_t start = GetTime();
    const int length = child.ReadAll(timeoutMs);
    // A report cut off by the time limit is no report.
    const bool timedOut = GetTime() - start >= timeoutMs;
    // Copied before the child is closed, so the caller's string does not depend on the child's
    // buffer.
    if (length > 0 && !timedOut) output.assign(child.GetOutput(), static_cast<size_t>(length));
    child.Close();
    return !output.empty();
}

bool CMediaInfo::Probe(int mode, Task* task) {
    if (!task || !CanHandle(mode, task)) return false;
    // Network paths count as handled without starting the tool, and the task is left as it was.
    if (IsNetworkPath(task->source.str())) return true;
    // Mode 0 stores the readable report in text; any other mode fills the task.
    return mode == 0 ? GetInfoText(task->source.str()) : FillTaskFromMediaInfo(task);
}

bool CMediaInfo::GetInfoText(const char* path) {
    // RunTool clears text first, so a failed run leaves it empty rather than holding the previous
    // file's report.
    return RunTool(QuoteArgument(path ? path : ""), text);
}

bool CMediaInfo::FillTaskFromMediaInfo(Task* task) {
    std::string report;
    // The readers match element names such as Duration_String and untranslated values such as
    // "Interlaced", so these options and the names compared in the readers must change together.
    if (!RunTool("--Output=OLDXML --language=raw " + QuoteArgument(MediaInfoTarget(*task)), report)) return false;
    return FillTaskFromMediaInfoXml(task, report.c_str());
}

bool FillTaskFromMediaInfoXml(Task* task, const char* xml) {
    CXML document;
    // Read returns 0 on success. Every failure return comes before the task is touched.
    if (!task || !xml || document.Read(xml, 0, "mediainfo") != 0) return false;
    // Only the first child of the root, the first file's element, is read.
    XmlNode file = document.goRoot().first_child();
    if (!file) return false;
    CCharset charset;
    charset.Set(SystemCodePage(), "UTF-8");
    for (XmlNode section = file.first_child(); section; section = section.next_sibling()) {
        if (section.type() != pugi::node_element) continue;
        const char* type = section.attribute("type").value();
        // A still image is read like a video stream, so its size lands in the video list. Sections
        // of any other type, or with no type attribute, are ignored.
        if (std::strcmp(type, "General") == 0) ReadGeneral(task, section, charset);
        else if (std::strcmp(type, "Video") == 0 || std::strcmp(type, "Image") == 0) ReadVideo(task, section);
        else if (std::strcmp(type, "Audio") == 0) ReadAudio(task, section);
    }
    return true;
}

// The mode makes no difference here: every call fills the task.
bool CMP4Info::Probe(int, Task* task) {
    if (!task) return false;
    std::string output;
    if (!RunTool(QuoteArgument(task->source.str()), output)) return false;
    return FillTaskFromMP4InfoText(task, output.c_str());
}

bool FillTaskFromMP4InfoText(Task* task, const char* text) {
    // The table starts at a line beginning with "Track". The newline is part of the search, so the
    // word inside another line does not match.
    const char* header = text ? std::strstr(text, "\nTrack") : nullptr;
    if (!task || !header) return false;
    // Searching from header + 1 passes the newline that was matched and finds the end of the
    // heading line.
    const char* line = std::strchr(header + 1, '\n');
    while (line) {
        ++line;
        const char* end = std::strchr(line, '\n');
        const char* lineEnd = end ? end : line + std::strlen(line);
        // Drops the carriage return of a CRLF line so that it does not end up in the last field.
        if (lineEnd > line && lineEnd[-1] == '\r') --lineEnd;
        ReadMP4TrackLine(task, line, lineEnd);
        // Null after a last line without a newline, which has then already been read.
        line = end;
    }
    return true;
}

int32_t ParseBitrateText(const char* text) {
    if (!text) return 0;
    float value = static_cast<float>(ParseLeadingDouble(text));
    // "128 Kbps" gives 128000 and "1.5 Mbps" gives 1500000. Only capital letters scale; without
    // one the number is taken as it stands.
    if (std::strchr(text, 'K')) value *= 1000.0f;
    else if (std::strchr(text, 'M')) value *= 1000000.0f;
    return static_cast<int32_t>(value);
}

// Adds up number and unit pairs: "1h 23mn" gives 3600000 + 1380000 = 4980000. The unit must follow
// its digits directly, otherwise that number is not counted.
int32_t ParseDurationText(const char* text) {
    if (!text) return 0;
    int64_t sum = 0;
    const char* at = text;
    while (*at) {
        const int64_t number = ParseLeadingInt(at, 0);
        // Always moves on by one character, which passes a sign and guarantees that the loop ends.
        ++at;
        while (*at >= '0' && *at <= '9') ++at;
        switch (*at) {
            case 'h': sum += number * 3600000; break;
            case 'm':
                // "ms" has to be told from minutes by its second letter: "25s 500ms" gives 25500.
                if (at[1] == 's') {
                    sum += number;
                } else {
                    sum += number * 60000;
                    if (at[1]) ++at;
                }
                break;
            case 's': sum += number * 1000; break;
            default: break;
        }
        while (*at && !(*at >= '0' && *at <= '9')) ++at;
    }
    // The sum is kept in 64 bits and limited at the end, so "600h", 2160000000 ms, becomes
    // INT32_MAX instead of wrapping to a negative duration.
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
