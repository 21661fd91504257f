/*
 * Turns playlist text into entries in one pass over its non-empty lines. Tag lines fill a pending
 * entry; the next path line completes it, moves it to the result and starts a fresh one. Numbers
 * from tags are limited to what the entry's fields accept before they are stored.
 */
#include "core/tasks/playlist_text.h"

#include "core/files/path_text.h"
#include "core/tasks/task.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::string_view kHeader = "#EXTM3U";

// The views point into text, which must outlive them. A CR LF pair leaves an empty piece between
// its two characters, which is dropped: "a\r\nb" gives "a" and "b".
std::vector<std::string_view> NonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

int32_t NotNegative(int value) { return std::max(value, 0); }

int32_t SecondsToMs(int seconds) {
    // Multiplied in 64 bits, then capped: 3000000 s would be 3000000000 ms and becomes 2147483647.
    long long ms = static_cast<long long>(NotNegative(seconds)) * 1000;
    return static_cast<int32_t>(std::min<long long>(ms, std::numeric_limits<int32_t>::max()));
}

bool IsAbsoluteOrAddress(std::string_view path) {
    return IsRootedPath(path) || path.find("://") != std::string_view::npos;
}

// One tag line (the text after '#') into the entry being described; unknown tags are passed by.
void ReadTag(std::string_view tag, PlaylistEntry& entry) {
    // substr stops at the end of the tag, so a shorter tag just compares unequal. The colon in
    // each name keeps "EXTINF:" from matching "EXTINF_INFO:".
    auto fields = [&](std::string_view name) { return tag.substr(0, name.size()) == name; };
    // The tag's fields end with the line; copy them so the parser reads nothing past it.
    auto text = [&](std::string_view name) { return std::string(tag.substr(name.size())); };
    if (fields("EXTINF:")) {
        int seconds = 0;
        std::string title;
        ParseIntTokens(text("EXTINF:").c_str(), ',', {&seconds, &title});
        entry.duration = SecondsToMs(seconds);
    } else if (fields("EXTINF_INFO:")) {
        int size = 0, flags = 0;
        ParseIntTokens(text("EXTINF_INFO:").c_str(), ',', {&size, &flags});
        entry.size = NotNegative(size);
        // The flags are replaced as a whole except TaskFixedDest, so an EXTINF_OUTFILE line that
        // came earlier keeps its effect.
        entry.flags = static_cast<uint32_t>(flags) | (entry.flags & TaskFixedDest);
    } else if (fields("EXTINF_TIME:")) {
        int track = 0, chapter = 0, begin = 0, end = 0;
        ParseIntTokens(text("EXTINF_TIME:").c_str(), ',', {&track, &chapter, &begin, &end, &entry.discRoot});
        entry.track = static_cast<uint16_t>(track);
        entry.chapter = static_cast<uint16_t>(chapter);
        entry.begin = NotNegative(begin);
        entry.end = NotNegative(end);
    } else if (fields("EXTINF_SUB:")) {
        entry.subtitle = text("EXTINF_SUB:");
    } else if (fields("EXTINF_CROP:")) {
        int left = 0, top = 0, width = 0, height = 0;
        ParseIntTokens(text("EXTINF_CROP:").c_str(), ',', {&left, &top, &width, &height});
        entry.cropLeft = static_cast<uint32_t>(NotNegative(left));
        entry.cropTop = static_cast<uint32_t>(NotNegative(top));
        entry.cropWidth = static_cast<uint32_t>(NotNegative(width));
        entry.cropHeight = static_cast<uint32_t>(NotNegative(height));
    } else if (fields("EXTINF_OUTFILE:")) {
        entry.outputFile = text("EXTINF_OUTFILE:");
        entry.flags |= TaskFixedDest;
    } else if (fields("EXTINF_PRESET:")) {
        entry.preset = text("EXTINF_PRESET:");
    }
}

}  // namespace

PlaylistText ParsePlaylist(std::string_view text, std::string_view folder) {
    PlaylistText result;
    const bool extended = text.substr(0, kHeader.size()) == kHeader;
    std::vector<std::string_view> lines = NonEmptyLines(text);
    // With the header at the very start of the text, the first line is the header line, with
    // whatever follows the header on it.
    if (extended && !lines.empty()) lines.erase(lines.begin());
    PlaylistEntry described;
    for (std::string_view line : lines) {
        // Tested before the tags, since the tag parser takes C strings that would end at the NUL.
        // The pending entry keeps what earlier tags gave it.
        if (line.find('\0') != std::string_view::npos) {
            ++result.skippedLines;
            continue;
        }
        // Without the header, a line starting with '#' is a path like the others. front() needs
        // the non-empty lines that NonEmptyLines gives.
        if (extended && line.front() == '#') {
            ReadTag(line.substr(1), described);
            continue;
        }
        described.path = IsAbsoluteOrAddress(line) ? std::string(line) : std::string(folder) + std::string(line);
        result.entries.push_back(std::move(described));
        // Starts clean, so that no tag carries over to a later path; tags after the last path are
        // dropped.
        described = PlaylistEntry();
    }
    return result;
}
