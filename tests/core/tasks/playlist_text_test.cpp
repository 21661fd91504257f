/*
 * Parses playlist texts held in memory and checks the entries that come out. The second argument
 * is the folder that relative paths are joined to. Tag lines fill a template that the next path
 * line turns into an entry, but only when the text starts with the #EXTM3U header.
 */
#include "core/tasks/playlist_text.h"

#include "core/tasks/task.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaylistText, ExtendedTagsDescribeTheNextEntry) {
    PlaylistText list = ParsePlaylist(
        "#EXTM3U\r\n"
        "#EXTINF:125,Some Title\r\n"
        "#EXTINF_INFO:2048,4096\r\n"
        "#EXTINF_TIME:2,3,1000,5000,/disc\r\n"
        "#EXTINF_SUB:/subs/a b.srt\r\n"
        "#EXTINF_CROP:8,4,640,352\r\n"
        "#EXTINF_OUTFILE:/out/a, b.mkv\r\n"
        "#EXTINF_PRESET:/presets/p.xml\r\n"
        "#EXTUNKNOWN:1\r\n"
        "a.avi\r\n\r\n"
        "/abs/b.avi\n"
        "#EXTINF:abc,bad\n"
        "#EXTINF_INFO:-5,x\n"
        "http://host/c.avi\n",
        "/lists/");
    ASSERT_EQ(list.entries.size(), 3u);
    const PlaylistEntry& a = list.entries[0];
    EXPECT_EQ(a.path, "/lists/a.avi");
    EXPECT_EQ(a.duration, 125000);
    // The size and the flag bits come from one EXTINF_INFO line; the EXTINF_OUTFILE line then adds
    // TaskFixedDest to those bits.
    EXPECT_EQ(a.size, 2048);
    EXPECT_EQ(a.flags, 4096u | TaskFixedDest);
    EXPECT_EQ(a.track, 2);
    EXPECT_EQ(a.chapter, 3);
    EXPECT_EQ(a.begin, 1000);
    EXPECT_EQ(a.end, 5000);
    EXPECT_EQ(a.discRoot, "/disc");
    EXPECT_EQ(a.subtitle, "/subs/a b.srt");
    EXPECT_EQ(a.cropWidth, 640u);
    EXPECT_EQ(a.cropHeight, 352u);
    EXPECT_EQ(a.outputFile, "/out/a, b.mkv");
    EXPECT_EQ(a.preset, "/presets/p.xml");
    // The template is cleared after each entry.
    EXPECT_EQ(list.entries[1].path, "/abs/b.avi");
    EXPECT_EQ(list.entries[1].duration, 0);
    EXPECT_EQ(list.entries[1].outputFile, "");
    EXPECT_EQ(list.entries[2].path, "http://host/c.avi");
    // Text that is no number and a negative size both end up as 0, and the entry itself is kept.
    EXPECT_EQ(list.entries[2].duration, 0);
    EXPECT_EQ(list.entries[2].size, 0);
}

TEST(PlaylistText, WithoutTheHeaderEveryLineIsAnEntry) {
    PlaylistText list = ParsePlaylist("#EXTINF:125,x\nsub/a.avi\n", "/lists/");
    // A tag line is taken as a relative path here, so it gives no duration to the line after it.
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].path, "/lists/#EXTINF:125,x");
    EXPECT_EQ(list.entries[1].path, "/lists/sub/a.avi");
    EXPECT_EQ(list.entries[1].duration, 0);
    EXPECT_TRUE(ParsePlaylist("", "/").entries.empty());
    EXPECT_TRUE(ParsePlaylist("#EXTM3U", "/").entries.empty());
}

TEST(PlaylistText, LinesHoldingANulArePassedBy) {
    // The length of 19 carries the NUL into the string. The last line counts although no line
    // break ends it.
    PlaylistText list = ParsePlaylist(std::string("a.avi\nb\0c.avi\nd.avi", 19), "/l/");
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[1].path, "/l/d.avi");
    EXPECT_EQ(list.skippedLines, 1);
}

}  // namespace
