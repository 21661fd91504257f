// The PMP multiplexer's audio extraction through MP4Box.
#include "kzcommon/file_utils.h"
#include "tests/encoders/muxer_fixture.h"

#include <string>

namespace {

// MP4Box is absent here: fake tools stand in for a failing and a working extraction.
TEST_F(MuxerTest, PmpKeepsAudioWhenFakeExtractionFails) {
    std::string m4a = dir.file("a.M4A");
    WriteFile(m4a, "audio");
    Add(0, MuxStreamAudio, m4a);
    SetPrefString("muxer.mp4box.path", FakeTool(dir, "mp4box-fails", "exit 1").c_str());
    auto muxer = Make(MuxerPmp);
    std::string command = muxer->BuildCommand(&job, dir.file("r.pmp"));
    EXPECT_TRUE(FileExist(m4a.c_str()));
    EXPECT_EQ(m4a, job.muxStreams[0].path);
    SetPrefString("muxer.mp4box.path", FakeTool(dir, "mp4box-works", "cp \"$3\" \"$5\"").c_str());
    command = muxer->BuildCommand(&job, dir.file("r.pmp"));
    EXPECT_EQ(dir.file("a.aac"), job.muxStreams[0].path);
    EXPECT_FALSE(FileExist(m4a.c_str()));
    EXPECT_NE(std::string::npos, command.find(" -a \"" + dir.file("a.aac") + "\""));
}

}  // namespace
