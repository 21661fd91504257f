// Audio-only files decoded by MPlayer: the track it is asked for is named in
// MPlayer's own numbering for the file, also after a quick scan (the file
// list's), which leaves the media-information tool's ids in the task.
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

namespace {

TEST_F(TaskRunTest, AudioOnlyMatroskaAndOggDecodeThroughMPlayer) {
    VELQ_REQUIRE_TOOL("mplayer");
    VELQ_REQUIRE_TOOL("lame");
    Set("overall.audio.autoSource", "0");
    Set("overall.audio.source", "1");  // MPlayer
    Set("overall.audio.format", "MP3");
    for (const char* container : {"mka", "ogg"}) {
        SCOPED_TRACE(container);
        ClipSpec spec;
        spec.video = false;
        spec.audio = true;
        spec.container = container;
        spec.audioCodec = "libvorbis";
        const std::string source = Clip(std::string("tone_") + container, spec);
        ResetTaskTable(TheEngineState());
        Task* task = AllocTask(source.c_str());
        ASSERT_NE(nullptr, task);
        AppendTask(task);
        ASSERT_EQ(0, ScanTask(task, true));
        ASSERT_EQ(1u, task->audioStreams.size());
        task->state = TaskState::Encoding;
        EXPECT_EQ(static_cast<int>(TaskState::Encoding), TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        const ClipFacts facts = ProbeClip(task->destFile.str());
        EXPECT_EQ(1, facts.audioStreams);
        EXPECT_NEAR(2.0, facts.seconds, 0.1);
    }
}

}  // namespace
