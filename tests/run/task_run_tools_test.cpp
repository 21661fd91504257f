// Whole tasks on lavfi clips: the finished files are read back with ffprobe.
#include "tests/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <utility>

namespace {

// The tests compare TranscodeTask's result with this number to see that a run went well; on a
// mismatch the task's error is printed.
constexpr int kEncoding = static_cast<int>(TaskState::Encoding);

// The defaults feed the expected values below: two clips of width 160 stacked side by side make
// 320.
ClipSpec AudioVideo(int width = 160, int height = 120, double seconds = 2.0) {
    ClipSpec spec;
    spec.audio = true;
    spec.width = width;
    spec.height = height;
    spec.seconds = seconds;
    return spec;
}

// One pass of the container test: the preferences to set, the programs it needs, and the extension
// and picture size the finished file must have.
struct OutputCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    std::vector<const char*> tools;
    const char* extension;
    int width;
    int height;
};

TEST_F(TaskRunTest, FinishedFilesInEachContainer) {
    // In the last case the crop takes 16 from the left and right, 192 to 160, and the scale then
    // makes 144 x 96, so the expected size is that of the scale.
    const OutputCase cases[] = {
        {"matroska by default", {}, {"x264", "lame", "mkvmerge"}, "mkv", 192, 128},
        {"mp4 through ffmpeg",
         {{"overall.container.format", "3"}, {"overall.container.external", "1"}, {"overall.container.muxer", "4"}},
         {"x264", "lame", "ffmpeg"}, "mp4", 192, 128},
        {"avi through mencoder",
         {{"overall.container.format", "2"}, {"overall.container.external", "1"}, {"overall.container.muxer", "3"}},
         {"x264", "lame", "mencoder"}, "avi", 192, 128},
        {"two-pass x264", {{"overall.video.mode", "3"}}, {"x264", "lame", "mkvmerge"}, "mkv", 192, 128},
        {"cropped and scaled",
         {{"videofilter.crop.mode", "4"}, {"videofilter.crop.left", "16"}, {"videofilter.crop.right", "16"},
          {"videofilter.scale.enabled", "1"}, {"videofilter.scale.width", "144"}, {"videofilter.scale.height", "96"}},
         {"x264", "lame", "mkvmerge"}, "mkv", 144, 96},
    };
    const std::string source = Clip("clip", AudioVideo(192, 128));
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool missing = false;
        for (const char* tool : c.tools) missing = missing || !ToolAvailable(tool);
        // A missing program skips just this case, so the others still run on a machine with only
        // some of the tools.
        if (missing) continue;
        for (const auto& [key, value] : c.settings) Set(key, value);
        // The table is reset before each Queue, and a task pointer is not used beyond its own
        // pass.
        ResetTaskTable(TheEngineState());
        Task* task = Queue(source);
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        // A finished run must have released the job mutex.
        EXPECT_TRUE(JobMutexFree());
        const std::string output = task->destFile.str();
        EXPECT_EQ(out + "clip." + c.extension, output);
        const ClipFacts facts = ProbeClip(output);
        EXPECT_EQ(1, facts.videoStreams);
        EXPECT_EQ(1, facts.audioStreams);
        EXPECT_EQ(c.width, facts.width);
        EXPECT_EQ(c.height, facts.height);
        // Container durations depend on where the last video frame and audio packet end, so an
        // exact 2.0 cannot be expected.
        EXPECT_NEAR(2.0, facts.seconds, 0.25);
        // Intermediate streams and pass logs are gone; only the output is left.
        EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path() + "/tmp"));
        EXPECT_EQ(std::vector<std::string>{"clip." + std::string(c.extension)}, FolderEntries(out));
        // Three of the five cases write clip.mkv, and each expects its file alone in the folder,
        // so the output must go before the next pass.
        RemoveFile(output.c_str(), 0);
        // Settings would otherwise carry over into the next case, which lists only its own.
        for (const auto& entry : c.settings) ThePrefs().Revert(entry.first);
    }
}

TEST_F(TaskRunTest, StartAndEndTimeCutTheOutput) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    Task* task = Queue(Clip("long", AudioVideo(160, 120, 4.0)));
    ASSERT_NE(nullptr, task);
    // Times are in milliseconds: 2500 - 1000 leaves 1.5 s of the 4 s clip, cut at both ends.
    task->begin = 1000;
    task->end = 2500;
    ASSERT_EQ(kEncoding, TranscodeTask(task)) << static_cast<int>(task->error);
    const ClipFacts facts = ProbeClip(task->destFile.str());
    EXPECT_EQ(1, facts.videoStreams);
    EXPECT_EQ(1, facts.audioStreams);
    EXPECT_NEAR(1.5, facts.seconds, 0.25);
}

TEST_F(TaskRunTest, JoinGroupStackedSideBySideAddsTheWidths) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    Set("overall.stack.mode", "1");
    Set("overall.stack.expand", "1");
    Task* left = Queue(Clip("left", AudioVideo()));
    Task* right = Queue(Clip("right", AudioVideo()));
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);
    // The shared group number joins the two tasks. Only the left one is run, and its output holds
    // both pictures.
    left->group = right->group = 1;
    ASSERT_EQ(kEncoding, TranscodeTask(left)) << static_cast<int>(left->error);
    const ClipFacts facts = ProbeClip(left->destFile.str());
    EXPECT_EQ(320, facts.width);
    EXPECT_EQ(120, facts.height);
    // The clips play at the same time; one after the other they would last 4 s.
    EXPECT_NEAR(2.0, facts.seconds, 0.25);
}

TEST_F(TaskRunTest, AudioOnlyTasksMakeMp3AndFlac) {
    const struct {
        const char* format;
        const char* tool;
        const char* extension;
    } cases[] = {{"MP3", "lame", "mp3"}, {"FLAC", "flac", "flac"}};
    ClipSpec spec;
    // The source has no video stream at all, which is what makes the task audio-only; the test
    // itself never sets that flag.
    spec.video = false;
    spec.audio = true;
    spec.container = "mka";
    const std::string source = Clip("tone", spec);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Each format depends on a single encoder, so a missing one leaves the other format
        // tested.
        if (!ToolAvailable(c.tool)) continue;
        Set("overall.audio.format", c.format);
        ResetTaskTable(TheEngineState());
        Task* task = Queue(source);
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        EXPECT_TRUE(task->flags & TaskAudioOnlyJob);
        EXPECT_TRUE(JobMutexFree());
        const std::string output = task->destFile.str();
        // The extension follows the audio format chosen, not the mka of the source.
        EXPECT_EQ(out + "tone." + c.extension, output);
        const ClipFacts facts = ProbeClip(output);
        EXPECT_EQ(0, facts.videoStreams);
        EXPECT_EQ(1, facts.audioStreams);
        EXPECT_NEAR(2.0, facts.seconds, 0.1);
    }
}

}  // namespace
