/*
 * Checks the search for a subtitle file that shares a movie's folder and base name. Candidates are
 * tried by extension in a fixed order, and an empty string means that none was found.
 */
#include "core/files/subtitle_beside.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(SubtitleBeside, TakesTheFirstExistingInOrder) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("movie.mkv"), "x"));
    EXPECT_EQ(FindSubtitleBeside(dir.file("movie.mkv")), "");
    // The files appear from the lowest rank to the highest, so each new one has to win over those
    // already there: sub before srt before ass.
    ASSERT_TRUE(WriteFile(dir.file("movie.ass"), "x"));
    EXPECT_EQ(FindSubtitleBeside(dir.file("movie.mkv")), dir.file("movie.ass"));
    ASSERT_TRUE(WriteFile(dir.file("movie.srt"), "x"));
    EXPECT_EQ(FindSubtitleBeside(dir.file("movie.mkv")), dir.file("movie.srt"));
    ASSERT_TRUE(WriteFile(dir.file("movie.sub"), "x"));
    EXPECT_EQ(FindSubtitleBeside(dir.file("movie.mkv")), dir.file("movie.sub"));
}

TEST(SubtitleBeside, NeedsAnExtensionOfTheNameAndARegularFile) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("v.d").c_str(), 0755), 0);
    // Cutting "v.d/clip" at its last dot would leave "v", and this file would then be found by
    // mistake.
    ASSERT_TRUE(WriteFile(dir.file("v.srt"), "x"));
    // The '.' of the folder is no extension of "clip".
    EXPECT_EQ(FindSubtitleBeside(dir.file("v.d/clip")), "");
    // A folder holds the name of the higher rank, so the search has to pass over it and go on to
    // w.ssa.
    ASSERT_EQ(::mkdir(dir.file("w.sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir.file("w.ssa"), "x"));
    EXPECT_EQ(FindSubtitleBeside(dir.file("w.avi")), dir.file("w.ssa"));
}

}  // namespace
