/*
 * Splits the text of a cue sheet into items grouped by track, works out the track times and copies
 * one track's data into a task. Parse expects the text and, in audioPath, the sheet's own path; a
 * FILE line then replaces that path with the audio file's, so it must be set again before another
 * Parse. Entry 0 holds what comes before the first valid TRACK line, and the lookups work on the
 * entries Parse has filled.
 */
#include "core/tasks/cue_sheet.h"

#include "core/files/path_text.h"
#include "core/tasks/task.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kFramesPerSecond = 75;

// The lines of the text without their line ends; a carriage return before a line feed is dropped.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The views point into the caller's text, which must stay unchanged while they are used.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view SkipSpaces(std::string_view line) {
    size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// A decimal number of one to nine digits making up the whole field; -1 otherwise.
int32_t WholeNumber(std::string_view field) {
    // Nine digits reach at most 999999999, which fits int32_t, so the loop below cannot overflow.
    if (field.empty() || field.size() > 9) return -1;
    int32_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The track number at the start of a TRACK argument ("01 AUDIO"); -1 when there is none in 1-99.
int32_t TrackNumber(std::string_view argument) {
    // Reading up to three digits lets "100" fail the range check instead of passing as 10.
    size_t digits = 0;
    while (digits < argument.size() && digits < 3 && argument[digits] >= '0' && argument[digits] <= '9') ++digits;
    if (digits == 0 || (digits < argument.size() && argument[digits] != ' ')) return -1;
    int32_t n = WholeNumber(argument.substr(0, digits));
    return n >= 1 && n <= CCueSheet::kHighestTrack ? n : -1;
}

// "mm:ss:ff" (the text up to a blank) in ms; -1 when the text is not of that form.
int64_t IndexTime(std::string_view rest) {
    rest = rest.substr(0, rest.find(' '));
    size_t first = rest.find(':');
    size_t second = first == std::string_view::npos ? first : rest.find(':', first + 1);
    if (second == std::string_view::npos) return -1;
    int64_t minutes = WholeNumber(rest.substr(0, first));
    int64_t seconds = WholeNumber(rest.substr(first + 1, second - first - 1));
    int64_t frames = WholeNumber(rest.substr(second + 1));
    if (minutes < 0 || seconds < 0 || frames < 0) return -1;
    // "03:25:30" gives (3 * 60 + 25) * 1000 + 30 * 1000 / 75 = 205400; the division drops
    // fractions of a millisecond.
    int64_t ms = (minutes * 60 + seconds) * 1000 + frames * 1000 / kFramesPerSecond;
    // Parse stores the result as int32_t, so larger times are refused here.
    return ms <= std::numeric_limits<int32_t>::max() ? ms : -1;
}

CueItem ReadItem(std::string_view line) {
    CueItem item;
    size_t blank = line.find(' ');
    item.keyword.assign(line.substr(0, blank));
    if (blank == std::string_view::npos) return item;
    std::string_view after = line.substr(blank + 1);
    if (!after.empty() && after.front() == '"') {
        after.remove_prefix(1);
        size_t quote = after.find('"');
        item.argument.assign(after.substr(0, quote));
        if (quote != std::string_view::npos && quote + 1 < after.size()) {
            // Skips the closing quote and the character after it.
            item.rest.assign(after.substr(quote + 2));
            item.hasRest = true;
        }
        return item;
    }
    size_t next = after.find(' ');
    // Only FILE cuts an unquoted argument at the blank, so TITLE My Song keeps "My Song" whole.
    item.argument.assign(item.keyword == "FILE" ? after.substr(0, next) : after);
    if (next != std::string_view::npos) {
        item.rest.assign(after.substr(next + 1));
        item.hasRest = true;
    }
    return item;
}

}  // namespace

int32_t CCueSheet::Parse() {
    const std::string sheetPath = audioPath;
    // Taken before any FILE line changes audioPath, so each relative name is resolved against the
    // sheet's folder.
    const std::string sheetFolder = PathString(sheetPath).GetDir();
    tracks.clear();
    maxTrack = 0;
    const std::vector<std::string_view> lines = SplitLines(text);
    // A first pass finds the highest track number, so the entries exist before items are stored,
    // even if numbers are skipped or out of order.
    for (std::string_view raw : lines) {
        std::string_view line = SkipSpaces(raw);
        if (line.substr(0, 6) == "TRACK ") maxTrack = std::max(maxTrack, TrackNumber(line.substr(6)));
    }
    tracks.resize(static_cast<size_t>(maxTrack) + 1);
    int32_t current = 0;
    for (std::string_view raw : lines) {
        std::string_view line = SkipSpaces(raw);
        if (line.empty()) continue;
        CueItem item = ReadItem(line);
        // Stored before the keyword is handled, so a TRACK line itself lands in the entry of the
        // track before it.
        tracks[current].items.push_back(item);
        if (item.keyword == "FILE") {
            audioPath = IsRootedPath(item.argument) ? item.argument : sheetFolder + item.argument;
        } else if (item.keyword == "INDEX") {
            int64_t ms = item.hasRest ? IndexTime(item.rest) : -1;
            if (ms < 0) continue;
            // The last readable INDEX sets the start, but the first one ends the previous track.
            // With INDEX 00 at 03:20:00 and INDEX 01 at 03:22:00, the previous track ends at
            // 200000 and this one starts at 202000.
            tracks[current].startMs = static_cast<int32_t>(ms);
            if (current > 1 && tracks[current - 1].endMs == 0) tracks[current - 1].endMs = static_cast<int32_t>(ms);
        } else if (item.keyword == "TRACK") {
            int32_t n = TrackNumber(item.argument);
            if (n >= 1 && n <= maxTrack) current = n;
        }
    }
    return maxTrack;
}

// Returns the first item with exactly this keyword, or null. The pointer is into tracks, so it
// must not be used after Parse or Clear.
const CueItem* CCueSheet::FindItem(int32_t n, std::string_view keyword) const {
    if (n < 0 || n > maxTrack || static_cast<size_t>(n) >= tracks.size()) return nullptr;
    for (const CueItem& item : tracks[n].items)
        if (item.keyword == keyword) return &item;
    return nullptr;
}

// Track 0 stands for the whole sheet and sets no times or track number. A source the task already
// has is kept.
int32_t CCueSheet::GetTrackInfo(int32_t n, Task* task) const {
    if (n < 0 || n > maxTrack || static_cast<size_t>(n) >= tracks.size() || !task) return -1;
    const CueItem* title = FindItem(n, "TITLE");
    const CueItem* performer = FindItem(n, "PERFORMER");
    if (!task->source || !*task->source.get()) SetString(&task->source, audioPath.c_str());
    if (n > 0) {
        const CueTrack& track = tracks[n];
        // A track without a known end, such as the last one, gets duration 0 and end 0.
        task->duration = track.endMs > track.startMs ? track.endMs - track.startMs : 0;
        task->begin = track.startMs;
        task->end = track.endMs;
        // A track without its own performer takes the sheet's; a title has no such fallback.
        if (!performer) performer = FindItem(0, "PERFORMER");
        task->track = static_cast<uint16_t>(n);
        task->trackNumber = n;
    }
    if (title) {
        task->flags |= TaskHasTags;
        SetString(&task->title, title->argument.c_str());
    }
    if (performer) SetString(&task->artist, performer->argument.c_str());
    return 0;
}

// Leaves audioPath as it is.
void CCueSheet::Clear() {
    tracks.clear();
    text.clear();
    maxTrack = 0;
}
