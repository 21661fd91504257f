// The FFmpeg video source on real runs: a join group played whole.
#include "tests/sources/decoder_video_source_fixture.h"

#include <memory>
#include <string>

namespace {

// A join group plays its files one after another; FFmpeg must take each as an
// input, never the second as an output it would overwrite.
TEST_F(DecoderVideoSourceTest, FFmpegPlaysAJoinGroupWholeAndLeavesItsFiles) {
    ClipSpec spec;
    spec.seconds = 0.8;
    const std::string first = MakeClip(dir.path(), "first", spec);
    spec.seconds = 0.4;
    const std::string second = MakeClip(dir.path(), "second", spec);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const std::string secondBefore = ReadFile(second);
    std::unique_ptr<CVideoSource> source = CreateVideoSource(1);
    Task* task = QueueVideo(first.c_str(), 160, 120);
    task->group = 4;
    Queue(second.c_str(), 4)->videoStreams = task->videoStreams;
    PrefillVideoSource(*source, *task, job, false);
    ASSERT_TRUE(source->OpenVideo(task, &job) && source->ReadHeader(&job));
    EXPECT_EQ(ProbeFrameCount(first) + ProbeFrameCount(second), CountFrames(*source));
    source->Close();
    EXPECT_EQ(secondBefore, ReadFile(second));
}

}  // namespace
