// CCueSheet: the reader of a cue sheet, one statement a line (FILE, TRACK,
// INDEX, TITLE, PERFORMER; other lines are kept, not interpreted), and the
// filling of one task per track. The sheet's text is outside input: a TRACK
// number outside 1-99 is ignored, an INDEX line without a whole "mm:ss:ff"
// is ignored, and nothing is read past a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Task;

struct CueItem {
    std::string keyword;   // the first word of the line
    std::string argument;  // inside double quotes when it starts with one, else the rest of the line (FILE: one word)
    std::string rest;      // after the argument's closing quote and a blank, or after the argument's first blank
    bool hasRest = false;
};

struct CueTrack {
    std::vector<CueItem> items;
    int32_t startMs = 0;
    int32_t endMs = 0;  // 0: open end
};

class CCueSheet {
public:
    static constexpr int32_t kHighestTrack = 99;

    // Cuts the text into items per track and times the tracks: the highest
    // track number found (0 when none). Entry 0 holds the lines before the
    // first TRACK line.
    int32_t Parse();
    // Fills the task from track n (0: the disc as a whole): -1 when n is not a track.
    int32_t GetTrackInfo(int32_t n, Task* task) const;
    // The first item of track n with exactly that keyword, or null.
    const CueItem* FindItem(int32_t n, std::string_view keyword) const;
    void Clear();

    int32_t maxTrack = 0;
    // Before Parse the sheet's own path; after it the media file the sheet
    // names, joined to the sheet's folder unless absolute.
    std::string audioPath;
    std::vector<CueTrack> tracks;
    std::string text;  // loaded by the caller
};
