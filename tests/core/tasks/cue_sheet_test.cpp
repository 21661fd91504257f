/*
 * Feeds small cue sheets, built as strings, to the parser and checks what it makes of them. Each
 * sheet goes through one helper that parses it and returns the filled object; the tests then read
 * its track count and audio path, or have it fill a Task with the times and tags of one track. No
 * file is opened, so the paths need not exist. Well-formed sheets, FILE name forms and broken
 * lines have a test each.
 */
#include "core/tasks/cue_sheet.h"

#include "core/tasks/task.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sheet's own path goes into audioPath before Parse, which takes the folder for relative FILE
// names from it and then replaces it with the audio file's path.
CCueSheet Parsed(const std::string& text, const std::string& sheetPath = "/rips/album.cue") {
    CCueSheet sheet;
    sheet.text = text;
    sheet.audioPath = sheetPath;
    sheet.Parse();
    return sheet;
}

const char* kThreeTracks =
    "PERFORMER \"Disc Artist\"\r\n"
    "TITLE \"Disc\"\r\n"
    "FILE \"album.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"One\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"Two\"\r\n"
    "    PERFORMER \"Guest\"\r\n"
    "    INDEX 00 03:58:50\r\n"
    "    INDEX 01 04:00:00\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    INDEX 01 07:30:74\r\n";

TEST(CueSheet, TimesTitlesAndPerformersPerTrack) {
    CCueSheet sheet = Parsed(kThreeTracks);
    ASSERT_EQ(sheet.maxTrack, 3);
    EXPECT_EQ(sheet.audioPath, "/rips/album.wav");
    // Times are in milliseconds, at 75 frames a second with fractions cut off: 03:58:50 is 238 s
    // plus 50/75 s, so 238666. Track 1 ends at track 2's INDEX 00, not at its INDEX 01 (240000).
    // The last track has no successor, so its end and duration stay 0.
    struct Expected {
        int n, begin, end, duration;
        const char* title;
        const char* artist;
    } cases[] = {
        {1, 0, 238666, 238666, "One", "Disc Artist"},
        {2, 240000, 450986, 210986, "Two", "Guest"},
        {3, 450986, 0, 0, "", "Disc Artist"},
    };
    for (const Expected& e : cases) {
        Task task;
        ASSERT_EQ(sheet.GetTrackInfo(e.n, &task), 0);
        EXPECT_STREQ(task.source.str(), "/rips/album.wav");
        EXPECT_EQ(task.begin, e.begin) << e.n;
        EXPECT_EQ(task.end, e.end) << e.n;
        EXPECT_EQ(task.duration, e.duration) << e.n;
        EXPECT_EQ(task.track, e.n);
        EXPECT_STREQ(task.title.str(), e.title) << e.n;
        // The tag flag follows the track's own title: track 3 gets the disc's artist but no title,
        // and so no flag.
        EXPECT_EQ((task.flags & TaskHasTags) != 0, *e.title != '\0') << e.n;
        EXPECT_STREQ(task.artist.str(), e.artist) << e.n;
    }
    // Number 0 asks for the disc as a whole; a number past the last track gives -1.
    Task disc;
    ASSERT_EQ(sheet.GetTrackInfo(0, &disc), 0);
    EXPECT_STREQ(disc.title.str(), "Disc");
    EXPECT_EQ(disc.track, 0);
    EXPECT_EQ(disc.begin, 0);
    EXPECT_EQ(sheet.GetTrackInfo(4, &disc), -1);
}

TEST(CueSheet, FileNamesJoinTheSheetsFolderUnlessAbsolute) {
    // A drive letter counts as absolute too, and of several FILE lines the last one wins.
    struct {
        const char* line;
        const char* audio;
    } cases[] = {
        {"FILE \"a b.wav\" WAVE", "/rips/a b.wav"},
        {"FILE a.wav WAVE", "/rips/a.wav"},
        {"FILE \"/music/x.flac\" WAVE", "/music/x.flac"},
        {"FILE \"C:\\music\\x.wav\" WAVE", "C:\\music\\x.wav"},
        {"FILE \"first.wav\" WAVE\nFILE \"second.wav\" WAVE", "/rips/second.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.line).audioPath, c.audio) << c.line;
}

TEST(CueSheet, MalformedLinesAreIgnored) {
    // Track numbers outside 1-99 never size the table; short or broken INDEX
    // lines and an unclosed quote read nothing past their line.
    CCueSheet sheet = Parsed(
        "TRACK 4000000000 AUDIO\n"
        "TRACK 100 AUDIO\n"
        "TRACK 0 AUDIO\n"
        "TRACK 02 AUDIO\n"
        "INDEX 01 05:00:00\n"
        "INDEX 01 03\n"
        "INDEX 01 03:1x:00\n"
        "INDEX\n"
        "TITLE \"unclosed\n"
        "\tTRACK 07 AUDIO\n"
        "INDEX 01 1");
    // Only TRACK 02 counts: the tab-indented TRACK 07 does not raise the number, and the broken
    // INDEX lines leave the 05:00:00 already read (300000 ms) alone.
    ASSERT_EQ(sheet.maxTrack, 2);
    Task task;
    ASSERT_EQ(sheet.GetTrackInfo(2, &task), 0);
    EXPECT_EQ(task.begin, 300000);
    EXPECT_STREQ(task.title.str(), "unclosed");
    EXPECT_EQ(Parsed("TITLE x\nINDEX 01 00:01:00").maxTrack, 0);
    // The explicit length of 32 keeps both NUL bytes in the text; a TRACK line holding one adds no
    // track.
    EXPECT_EQ(Parsed(std::string("TRACK 01\0 AUDIO\nINDEX 01 00:00:\0", 32)).maxTrack, 0);
}

}  // namespace
