// velq_transcode, the command behind scripts/run.sh: each file it is given
// becomes a finished output beside it, and it says where that went.
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(TranscodeFilesTest, TranscodesEachFileAndNamesItsOutput) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    TempDir dir;
    ClipSpec spec;
    spec.audio = true;
    spec.container = "mp4";
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    WriteFile(dir.file("clip.mkv"), "an earlier output");
    const ProgramResult run = RunProgram({VELQ_TRANSCODE, clip, dir.file("missing.mp4")});
    EXPECT_EQ(1, run.exitCode) << "one of the two files failed";
    EXPECT_NE(std::string::npos, run.output.find(clip + " -> " + dir.file("clip.mkv"))) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(dir.file("missing.mp4") + ": failed")) << run.output;
    const ClipFacts facts = ProbeClip(dir.file("clip.mkv"));
    EXPECT_EQ(1, facts.videoStreams);
    EXPECT_EQ(1, facts.audioStreams);
    // The earlier output was renamed, not overwritten.
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        kept += ReadFile(entry.path().string()) == "an earlier output";
    EXPECT_EQ(1, kept);
}

}  // namespace
