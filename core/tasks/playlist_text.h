// Reading an .m3u or .lst playlist: one entry a line; with the "#EXTM3U"
// header, '#' lines are tags that describe the next entry (the EXTINF family
// the queue's own playlists write). Outside input: malformed numbers read as
// 0, negative times and sizes as 0, lines holding a NUL are passed by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PlaylistEntry {
    std::string path;  // a relative entry joined to the playlist's folder
    int32_t duration = 0;  // ms
    int32_t size = 0;      // KB
    uint32_t flags = 0;    // TaskFlags
    uint16_t track = 0;
    uint16_t chapter = 0;
    int32_t begin = 0;
    int32_t end = 0;
    std::string discRoot;
    std::string subtitle;
    uint32_t cropLeft = 0, cropTop = 0, cropWidth = 0, cropHeight = 0;
    std::string outputFile;  // with TaskFixedDest in flags
    std::string preset;
};

struct PlaylistText {
    std::vector<PlaylistEntry> entries;
    int skippedLines = 0;  // lines not read (a NUL inside)
};

// The entries of the playlist text in order; `folder` is the playlist's own
// folder, ending in its separator (empty: entries stay as written).
PlaylistText ParsePlaylist(std::string_view text, std::string_view folder);
