// Whole tasks on lavfi clips: the finished files are read back with ffprobe.
#include "tests/run/task_run_fixture.h"
#include "tests/support/run_program.h"

namespace {

constexpr int kEncoding = static_cast<int>(TaskState::Encoding);

ClipSpec AudioVideo(double seconds = 2.0) {
    ClipSpec spec;
    spec.audio = true;
    spec.seconds = seconds;
    return spec;
}

TEST_F(TaskRunTest, DefaultSettingsMakeMatroskaWithH264AndMp3) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    Task* task = Queue(Clip("clip", AudioVideo()));
    ASSERT_NE(nullptr, task);
    ASSERT_EQ(kEncoding, TranscodeTask(task)) << static_cast<int>(task->error);
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_TRUE(JobMutexFree());
    const std::string output = task->destFile.str();
    EXPECT_EQ(out + "clip.mkv", output);
    const ClipFacts facts = ProbeClip(output);
    EXPECT_EQ(1, facts.videoStreams);
    EXPECT_EQ(1, facts.audioStreams);
    EXPECT_EQ(160, facts.width);
    EXPECT_NEAR(2.0, facts.seconds, 0.2);
}

}  // namespace
