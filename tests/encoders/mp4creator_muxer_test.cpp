// mp4creator's hint runs after the remux.
#include "tests/encoders/muxer_fixture.h"

#include <string>

namespace {

// mp4creator is absent here: a fake tool logs the hint runs of the remux step.
TEST_F(MuxerTest, Mp4creatorFakeRemuxHintsEachTrack) {
    std::string log = dir.file("runs.log");
    SetPrefString("muxer.mp4creator.path",
                  FakeTool(dir, "mp4creator(fake)", "echo \"$@\" >> '" + log + "'").c_str());
    SetPrefFromText("muxer.mp4creator.hint", "true");
    Add(0, MuxStreamVideo, "/v/a.264");
    Add(1, MuxStreamAudio, "/v/a.aac");
    Add(2, MuxStreamAudio, "/v/b.aac");
    EXPECT_TRUE(Make(MuxerMp4Creator)->PostProcess(dir.file("r e.mp4"), job.muxStreams));
    const std::string f = dir.file("r e.mp4");
    EXPECT_EQ(f + " -hint=1\n" + f + " -hint=2\n" + f + " -hint=3\n", ReadFile(log));
    SetPrefFromText("muxer.mp4creator.hint", "false");
    SetPrefString("muxer.mp4creator.path", FakeTool(dir, "mp4creator-fails", "exit 3").c_str());
    EXPECT_FALSE(Make(MuxerMp4Creator)->PostProcess(f, job.muxStreams));
}

}  // namespace
