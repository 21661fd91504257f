// Whole tasks on lavfi clips: the finished files are read back with ffprobe.
#include "core/job/task_control.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>

namespace {

// A run that went well returns Encoding, the state Queue gave the task; TranscodeTask returns the
// state as an int, hence the cast.
constexpr int kEncoding = static_cast<int>(TaskState::Encoding);

ClipSpec AudioVideo(int width = 160, int height = 120, double seconds = 2.0) {
    ClipSpec spec;
    spec.audio = true;
    spec.width = width;
    spec.height = height;
    spec.seconds = seconds;
    return spec;
}

// One way to a finished file: the preferences to set, the programs without which the case is
// passed over, and the extension and picture size the output must have.
struct OutputCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    std::vector<const char*> tools;
    const char* extension;
    int width;
    int height;
};

// Runs one source through each row and reads the result back. In the last row the crop leaves 192
// - 16 - 16 = 160 columns, which are then scaled to 144x96, so a size of 160x128 would mean that
// the scaling was left out.
TEST_F(TaskRunTest, FinishedFilesInEachContainer) {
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
        // A missing program skips its own row only; the other rows still run.
        bool missing = false;
        for (const char* tool : c.tools) missing = missing || !ToolAvailable(tool);
        if (missing) continue;
        // Set before Queue, so that the scan and the run both see the row's settings.
        for (const auto& [key, value] : c.settings) Set(key, value);
        // Drops the task of the row before, so each row runs with its own task alone in the table.
        ResetTaskTable(TheEngineState());
        Task* task = Queue(source);
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        EXPECT_TRUE(JobMutexFree());
        const std::string output = task->destFile.str();
        EXPECT_EQ(out + "clip." + c.extension, output);
        const ClipFacts facts = ProbeClip(output);
        EXPECT_EQ(1, facts.videoStreams);
        EXPECT_EQ(1, facts.audioStreams);
        EXPECT_EQ(c.width, facts.width);
        EXPECT_EQ(c.height, facts.height);
        EXPECT_NEAR(2.0, facts.seconds, 0.25);
        // Intermediate streams and pass logs are gone; only the output is left.
        EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path() + "/tmp"));
        // The whole listing is compared, and FolderEntries shows hidden names too, so an
        // unfinished output left beside the finished one fails here.
        EXPECT_EQ(std::vector<std::string>{"clip." + std::string(c.extension)}, FolderEntries(out));
        // Three rows write clip.mkv, and the listing above must find nothing from an earlier row.
        RemoveFile(output.c_str(), 0);
        // TearDown reverts only after the last row; until then one row's container or crop would
        // carry over into the next.
        for (const auto& entry : c.settings) ThePrefs().Revert(entry.first);
    }
}

TEST_F(TaskRunTest, ClipEncodedWithinTheEncoderStartCheckIsNoFailedStart) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    // Frames flow during x264's start check: a few small frames are encoded,
    // and x264 ends well, before the check is over.
    Set("videoenc.x264.preset", "Ultrafast");
    // At 25 frames a second, 0.12 s is three frames of 64x48.
    Task* task = Queue(Clip("short", AudioVideo(64, 48, 0.12)));
    ASSERT_NE(nullptr, task);
    ASSERT_EQ(kEncoding, TranscodeTask(task)) << static_cast<int>(task->error);
    EXPECT_EQ(1, ProbeClip(task->destFile.str()).videoStreams);
}

TEST_F(TaskRunTest, EncoderStartedFromTheScanStartsAgainWhenTheStreamHeaderDiffers) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    // x264 starts from the rate the scan read while FFmpeg opens the clip;
    // the stream header then gives the rate the frames really have.
    Set("overall.video.autoSource", "0");
    // Source 1 is FFmpeg, which is used only because the automatic choice is turned off above.
    Set("overall.video.source", "1");
    ClipSpec spec;
    spec.seconds = 2.0;
    const std::string clip = Clip("clip", spec);
    // Each row gives the rate the scan is made to claim and the --fps values x264 must then be
    // started with. Two values mean one restart.
    struct Case {
        const char* what;
        int scannedRate;  // 0: as the scan read it (25)
        std::vector<std::string> rates;  // of each x264 started, in order
    } cases[] = {
        {"the scan's rate holds", 0, {"--fps 25 "}},
        {"a scan that read another rate", 30, {"--fps 30 ", "--fps 25 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTaskTable(TheEngineState());
        // A new recorder for each row, so command lines and log lines of the row before are not
        // counted.
        HostRecorder host;
        SetHostCallback(HostRecorder::Callback);
        Task* task = Queue(clip);
        ASSERT_NE(nullptr, task);
        // Changed after Queue has scanned the clip: the file still runs at 25, only the task's
        // record says 30/1.
        if (c.scannedRate) {
            task->videoStreams.front().fpsNum = c.scannedRate;
            task->videoStreams.front().fpsDen = 1;
        }
        const int state = TranscodeTask(task);
        // Recording ends before the assertion below, which can leave the test and the recorder's
        // scope with it.
        SetHostCallback(nullptr);
        ASSERT_EQ(kEncoding, state) << static_cast<int>(task->error);
        std::vector<std::string> rates;
        for (const std::string& line : host.Texts(HostEvent::CommandLine)) {
            const size_t at = line.find("--fps ");
            // Nine characters are "--fps " and "25 ". The space at the end belongs to the match: a
            // rate such as 25.5 would give "--fps 25." and differ.
            if (line.find("x264") != std::string::npos && at != std::string::npos) rates.push_back(line.substr(at, 9));
        }
        EXPECT_EQ(c.rates, rates);
        size_t restarts = 0;
        for (const std::string& line : host.Texts(HostEvent::LogLine))
            restarts += line.find("the video encoder starts again") != std::string::npos;
        // The first start is no restart: one rate expects no such log line, two rates expect one.
        EXPECT_EQ(c.rates.size() - 1, restarts);
        // Two seconds at 25 make 50 frames, so the restart lost none and sent none twice. Played
        // at the wrong rate of 30 they would last 1.67 s, which the next check would not accept.
        EXPECT_EQ(50, ProbeFrameCount(task->destFile.str()));
        EXPECT_NEAR(2.0, ProbeClip(task->destFile.str()).seconds, 0.1) << "the frames keep their own rate";
        RemoveFile(task->destFile.str(), 0);
    }
}

TEST_F(TaskRunTest, StartAndEndTimeCutTheOutput) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    Task* task = Queue(Clip("long", AudioVideo(160, 120, 4.0)));
    ASSERT_NE(nullptr, task);
    // Both times are in milliseconds: 2500 - 1000 leaves 1.5 s. Were the end ignored the output
    // would run 3 s, were the start ignored 2.5 s, both outside the margin.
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
    // The shared group number is what joins them. Only the left task is run, and it brings in the
    // right one's file.
    left->group = right->group = 1;
    const std::string rightBefore = ReadFile(right->source.str());
    ASSERT_EQ(kEncoding, TranscodeTask(left)) << static_cast<int>(left->error);
    const ClipFacts facts = ProbeClip(left->destFile.str());
    // 160 + 160 columns; the height stays that of one clip.
    EXPECT_EQ(320, facts.width);
    EXPECT_EQ(120, facts.height);
    // The pictures stand side by side for two seconds; the group's audio is
    // joined, both files one after the other, so the output runs four.
    EXPECT_NEAR(4.0, facts.seconds, 0.25);
    EXPECT_EQ(rightBefore, ReadFile(right->source.str())) << "a member's file is only read";
}

// Waits up to the limit for the condition; its last value.
template <typename Condition>
bool WaitFor(Condition condition, int limitMs) {
    // The condition is tried before the first sleep, so one that already holds costs no wait. Only
    // the sleeps count towards the limit, not the time the condition itself takes.
    for (int waited = 0; !condition() && waited < limitMs; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Asked once more, so a condition that comes true during the last sleep still counts.
    return condition();
}

TEST_F(TaskRunTest, PausedTaskKeepsItsChildrenAndAStoppedOneEndsSoon) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    // A slow preset and eight seconds of video keep the encoder busy long enough to be paused,
    // resumed and stopped midway.
    Set("videoenc.x264.preset", "Slower");
    Task* task = Queue(Clip("long", AudioVideo(320, 240, 8.0)));
    ASSERT_NE(nullptr, task);
    // The run needs a thread of its own while the test controls it. A future from std::async waits
    // in its destructor, so even a failed assertion leaves the test only after the run has ended,
    // and the task outlives its use.
    std::future<int> run = std::async(std::launch::async, [task] { return TranscodeTask(task); });
    // The run changes the counter on another thread while the test reads it, so it is loaded
    // atomically.
    auto frames = [task] { return std::atomic_ref<int32_t>(task->videoProgress.frames).load(); };
    // The first counted frame shows that the encoder is at work; a pause before that would not
    // test suspended children.
    ASSERT_TRUE(WaitFor([&] { return frames() > 0; }, 30000));
    EXPECT_EQ(0, PauseTask(task));
    EXPECT_EQ(TaskState::Paused, GetTaskState(task));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // what was in the pipes drains
    const int32_t paused = frames();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(paused, frames()) << "the children are suspended, the run only waits";
    // PauseTask is a toggle: the second call resumes the task.
    EXPECT_EQ(0, PauseTask(task));
    EXPECT_EQ(TaskState::Encoding, GetTaskState(task));
    EXPECT_TRUE(WaitFor([&] { return frames() > paused; }, 10000));
    StopTask(task);
    ASSERT_EQ(std::future_status::ready, run.wait_for(std::chrono::seconds(30)));
    // A stopped run returns Stopping, neither Error nor the Encoding of a run that went to its
    // end.
    EXPECT_EQ(static_cast<int>(TaskState::Stopping), run.get());
    EXPECT_TRUE(JobMutexFree());
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path() + "/tmp"));
}

// The clips differ in width, 160 and 192, so the sizes read back at the end would show if the two
// runs had mixed up their streams or outputs.
TEST_F(TaskRunTest, TwoWorkersRunTheirTasksAtOnce) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    Task* first = Queue(Clip("first", AudioVideo()));
    Task* second = Queue(Clip("second", AudioVideo(192, 128)));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Each worker holds the job mutex only while it prepares or finishes its task.
    std::future<int> a = std::async(std::launch::async, [first] { return TranscodeTask(first); });
    std::future<int> b = std::async(std::launch::async, [second] { return TranscodeTask(second); });
    // Two minutes for each run: workers that block each other are reported here, before get() is
    // called.
    ASSERT_EQ(std::future_status::ready, a.wait_for(std::chrono::seconds(120)));
    ASSERT_EQ(std::future_status::ready, b.wait_for(std::chrono::seconds(120)));
    EXPECT_EQ(kEncoding, a.get());
    EXPECT_EQ(kEncoding, b.get());
    EXPECT_TRUE(JobMutexFree());
    EXPECT_EQ(160, ProbeClip(out + "first.mkv").width);
    EXPECT_EQ(192, ProbeClip(out + "second.mkv").width);
    // Both runs share this folder, so each has to clear away its own intermediate files.
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path() + "/tmp"));
}

TEST_F(TaskRunTest, BenchmarkModeWritesNothingAndCountsNoOutput) {
    VELQ_REQUIRE_TOOL("x264");
    Set("overall.task.mode", "1");
    Task* task = Queue(Clip("clip", AudioVideo()));
    ASSERT_NE(nullptr, task);
    // The counter belongs to the host and not to this task, so it is compared with its value
    // before the run instead of with zero.
    const int32_t outputsBefore = GetEngineHost().stats.outputFiles;
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << static_cast<int>(task->error);
    EXPECT_EQ(outputsBefore, GetEngineHost().stats.outputFiles);
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(out));
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path() + "/tmp"));
    struct stat device{};
    // A cleanup that removed the job's output by name would delete the device itself if the rights
    // allowed it, so the test looks that it is still a character device.
    ASSERT_EQ(0, stat("/dev/null", &device));
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "the benchmark's output is the null device, never removed";
}

TEST_F(TaskRunTest, CopiedVideoIsExtractedAndMultiplexedWithTheNewAudio) {
    VELQ_REQUIRE_TOOL("lame");
    VELQ_REQUIRE_TOOL("mkvmerge");
    // With the video copied no x264 is asked for: the demuxer extracts the track, and lame makes
    // the only new stream.
    Set("overall.video.copy", "1");
    Set("overall.demux.enabled", "1");
    Set("overall.demux.demuxer", "2");  // FFmpeg
    // The installed FFmpeg cannot stream-copy a bare H.264 stream into Matroska; mkvmerge can.
    Set("overall.container.external", "1");
    Set("overall.container.muxer", "1");
    Task* task = Queue(Clip("clip", AudioVideo()));
    ASSERT_NE(nullptr, task);
    ASSERT_EQ(kEncoding, TranscodeTask(task)) << static_cast<int>(task->error);
    const ClipFacts facts = ProbeClip(task->destFile.str());
    EXPECT_EQ(1, facts.videoStreams);
    EXPECT_EQ(1, facts.audioStreams);
    // The copied picture keeps the clip's own width.
    EXPECT_EQ(160, facts.width);
    EXPECT_NEAR(2.0, facts.seconds, 0.25);
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path() + "/tmp")) << "the extracted tracks are gone";
}

TEST_F(TaskRunTest, AudioOnlyTasksMakeMp3AndFlac) {
    const struct {
        const char* format;
        const char* tool;
        const char* extension;
    } cases[] = {{"MP3", "lame", "mp3"}, {"FLAC", "flac", "flac"}};
    ClipSpec spec;
    spec.video = false;
    spec.audio = true;
    spec.container = "mka";
    const std::string source = Clip("tone", spec);
    // The outputs differ in extension, so none has to be removed between rows. The format is not
    // reverted either: the next row sets it anew, and TearDown reverts it at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        if (!ToolAvailable(c.tool)) continue;
        Set("overall.audio.format", c.format);
        ResetTaskTable(TheEngineState());
        Task* task = Queue(source);
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        // With no video stream in the source, the task must be marked as an audio-only job.
        EXPECT_TRUE(task->flags & TaskAudioOnlyJob);
        EXPECT_TRUE(JobMutexFree());
        const std::string output = task->destFile.str();
        EXPECT_EQ(out + "tone." + c.extension, output);
        const ClipFacts facts = ProbeClip(output);
        EXPECT_EQ(0, facts.videoStreams);
        EXPECT_EQ(1, facts.audioStreams);
        EXPECT_NEAR(2.0, facts.seconds, 0.1);
    }
}

}  // namespace
