// The output picture the job, the sources and the encoders agree on: size,
// frame rate, aspect fractions, priorities and the encoder of a format name.
#include "core/media/aspect_fraction.h"
#include "core/job/audio_format_index.h"
#include "core/host/engine_host.h"
#include "core/job/frame_rate.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tools/process_priority.h"
#include "core/files/read_speed.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class OutputPicture : public ::testing::Test {
protected:
    void SetUp() override { ResetPrefs(); }
    static void ResetPrefs() {
        ThePrefs().Clear();
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    }
    void TearDown() override { ThePrefs().Clear(); }

    static void SetPrefs(const std::vector<std::pair<const char*, int>>& prefs) {
        for (const auto& [key, value] : prefs) SetPrefInt(key, value);
    }
    static Task TaskWithStream(int width, int height, int fpsNum, int fpsDen, int darNum = 0, int darDen = 0) {
        Task task;
        VideoStreamInfo stream;
        stream.width = width;
        stream.height = height;
        stream.fpsNum = fpsNum;
        stream.fpsDen = fpsDen;
        stream.darNum = darNum;
        stream.darDen = darDen;
        task.videoStreams.push_back(stream);
        return task;
    }
};

struct SizeCase {
    const char* what;
    std::vector<std::pair<const char*, int>> prefs;
    int sourceWidth, sourceHeight, darNum, darDen;
    int width, height;
    bool changed;
};

TEST_F(OutputPicture, OutputSizeFollowsScaleAdjustAndShrink) {
    const std::vector<std::pair<const char*, int>> scale720x576 = {
        {"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 720}, {"videofilter.scale.height", 576}};
    auto with = [&](std::vector<std::pair<const char*, int>> extra) {
        std::vector<std::pair<const char*, int>> all = scale720x576;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    const SizeCase cases[] = {
        {"no scaling keeps the stream", {}, 640, 360, 16, 9, 640, 360, false},
        {"scale rounds down to multiples of 4",
         {{"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 722}, {"videofilter.scale.height", 480}},
         720, 576, 4, 3, 720, 480, true},
        {"height from width by a given 16:9",
         with({{"videofilter.scale.adjust", 2}, {"overall.video.ar", 2}, {"overall.video.arNum", 16},
               {"overall.video.arDen", 9}}),
         720, 576, 4, 3, 720, 400, true},
        {"width from height by the stream's display aspect",
         with({{"videofilter.scale.adjust", 1}, {"overall.video.ar", 0}}), 720, 576, 16, 9, 1024, 576, true},
        {"shrink only caps the adjusted width",
         with({{"videofilter.scale.adjust", 1}, {"overall.video.ar", 0}, {"videofilter.scale.shrinkOnly", 1}}),
         720, 576, 16, 9, 720, 405, true},
        {"shrink only keeps a smaller stream",
         {{"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 1280}, {"videofilter.scale.height", 720},
          {"videofilter.scale.shrinkOnly", 1}},
         640, 360, 16, 9, 640, 360, false},
        {"crop turns the adjustment off",
         with({{"videofilter.scale.adjust", 2}, {"overall.video.ar", 2}, {"overall.video.arNum", 16},
               {"overall.video.arDen", 9}, {"videofilter.crop.mode", 1}}),
         720, 576, 4, 3, 720, 576, false},
        {"a zero display aspect falls back to the stream",
         with({{"videofilter.scale.adjust", 1}, {"overall.video.ar", 0}}), 720, 576, 0, 0, 720, 576, false},
        {"a zero given aspect falls back to the stream",
         with({{"videofilter.scale.adjust", 2}, {"overall.video.ar", 2}, {"overall.video.arNum", 0},
               {"overall.video.arDen", 0}}),
         720, 576, 4, 3, 720, 576, false},
        {"a zero stream size with the stream's ratio",
         with({{"videofilter.scale.adjust", 2}, {"overall.video.ar", 3}, {"overall.video.arNum", 16},
               {"overall.video.arDen", 9}}),
         0, 0, 0, 0, 0, 0, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPrefs();
        SetPrefs(c.prefs);
        Task task = TaskWithStream(c.sourceWidth, c.sourceHeight, 25, 1, c.darNum, c.darDen);
        int32_t w = -1, h = -1;
        EXPECT_EQ(c.changed, task.GetOutputSize(&w, &h));
        EXPECT_EQ(c.width, w);
        EXPECT_EQ(c.height, h);
    }
}

TEST_F(OutputPicture, OutputSizeOfStackTaskUsesItsTarget) {
    SetPrefs({{"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 320}, {"videofilter.scale.height", 240}});
    Task task = TaskWithStream(720, 576, 25, 1);
    task.flags |= TaskOwnGeometry;
    task.targetWidth = 643;
    task.targetHeight = 481;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(task.GetOutputSize(&w, &h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);

    Task noVideo;
    EXPECT_FALSE(noVideo.GetOutputSize(&w, &h));
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
}

struct RateCase {
    const char* what;
    std::vector<std::pair<const char*, int>> prefs;
    int jobNum, jobDen, targetNum, targetDen, streamNum, streamDen;
    int num, den;
    const char* text;
    bool changed;
};

TEST_F(OutputPicture, FrameRateSourcesInOrderAndTexts) {
    const std::vector<std::pair<const char*, int>> frame24 = {
        {"videofilter.frame.enabled", 1}, {"videofilter.frame.fps", 24}, {"videofilter.frame.fpsScale", 1}};
    const RateCase cases[] = {
        {"NTSC stays a fraction", {}, 0, 0, 0, 0, 30000, 1001, 30000, 1001, "30000/1001", false},
        {"an even denominator prints the quotient", {}, 0, 0, 0, 0, 50, 2, 50, 2, "25.000", false},
        {"a whole rate prints as an integer", {}, 0, 0, 0, 0, 25, 1, 25, 1, "25", false},
        {"above 120 becomes 25", {}, 0, 0, 0, 0, 1000, 1, 25, 1, "25", true},
        {"no rate at all becomes 25", {}, 0, 0, 0, 0, 0, 0, 25, 1, "25", true},
        {"the frame filter overrides the stream", frame24, 0, 0, 0, 0, 25, 1, 24, 1, "24", true},
        {"the task's target overrides the stream", {}, 0, 0, 50, 1, 25, 1, 50, 1, "50", true},
        {"the job's format comes first", frame24, 60, 1, 50, 1, 25, 1, 60, 1, "60", true},
        {"a filter rate with a zero scale is skipped",
         {{"videofilter.frame.enabled", 1}, {"videofilter.frame.fps", 24}, {"videofilter.frame.fpsScale", 0}},
         0, 0, 0, 0, 25, 1, 25, 1, "25", false},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPrefs();
        SetPrefs(c.prefs);
        Task task = TaskWithStream(320, 240, c.streamNum, c.streamDen);
        task.fpsNum = c.targetNum;
        task.fpsDen = c.targetDen;
        TranscodeJob job;
        job.format.fpsNum = c.jobNum;
        job.format.fpsDen = c.jobDen;
        task.job = &job;
        int32_t num = 0, den = 0;
        task.GetFrameRate(&num, &den);
        EXPECT_EQ(c.num, num);
        EXPECT_EQ(c.den, den);
        EXPECT_EQ(c.text, GetFrameRateText(&task));
        EXPECT_FLOAT_EQ(static_cast<float>(c.num) / c.den, GetFrameRateValue(&task));
        EXPECT_EQ(c.changed, IsFrameRateChanged(&task));
        task.job = nullptr;
    }
    EXPECT_EQ("", GetFrameRateText(nullptr));
    EXPECT_EQ(0.0f, GetFrameRateValue(nullptr));
    EXPECT_FALSE(IsFrameRateChanged(nullptr));
}

TEST(AspectFraction, PixelAndDisplayAspects) {
    int32_t num = -1, den = -1;
    EXPECT_NEAR(64.0 / 45.0, GetAspectFraction({720, 576, 16.0 / 9.0}, &num, &den), 1e-9);
    EXPECT_EQ(64, num);
    EXPECT_EQ(45, den);
    // A zero width gives square pixels rather than a division by zero.
    EXPECT_EQ(1.0, GetAspectFraction({0, 576, 16.0 / 9.0}, &num, &den));
    EXPECT_EQ(1, num);
    EXPECT_EQ(1, den);
    // A zero aspect leaves the outputs alone.
    num = den = 7;
    EXPECT_EQ(0.0, GetAspectFraction({720, 576, 0.0}, &num, &den));
    EXPECT_EQ(0.0, GetAspectRatio({720, 576, 0.0}, &num, &den));
    EXPECT_EQ(7, num);
    EXPECT_EQ(7, den);

    EXPECT_NEAR(2.35, GetAspectRatio({1920, 816, 2.35}, &num, &den), 1e-12);
    EXPECT_EQ(47, num);
    EXPECT_EQ(20, den);
    EXPECT_NEAR(4.0 / 3.0, GetAspectRatio({640, 480, 4.0 / 3.0}, nullptr, nullptr), 1e-12);
}

TEST(AudioEncoderIndex, FormatNamesExactly) {
    const std::pair<const char*, int> cases[] = {
        {"MP3", 0},      {"Vorbis", 1}, {"HE-AAC", 2},  {"HE-AAC V2", 2}, {"LC-AAC", 3}, {"WMA 9", 7},
        {"MusePack", 10}, {"Speex", 11}, {"AMR", 12},   {"WavPack", 15},  {"FLAC", 16},  {"APE", 17},
        {"PCM", 22},      {"AAC", 13},   {"mp3", 13},   {"", 13},
    };
    for (const auto& [name, encoder] : cases) EXPECT_EQ(encoder, GetAudioEncoderIndex(name)) << name;
    EXPECT_EQ(13, GetAudioEncoderIndex(nullptr));
}

TEST_F(OutputPicture, ProcessPriorityClasses) {
    const std::pair<int, uint32_t> cases[] = {{1, 0x40}, {2, 0x4000}, {3, 0x4000}, {4, 0x20}, {5, 0x8000}};
    for (const auto& [pref, priorityClass] : cases) {
        SetPrefInt("overall.generic.priority", pref);
        EXPECT_EQ(priorityClass, GetProcessPriorityClass()) << pref;
    }
    SetPrefInt("overall.generic.priority", 0);
    GetEngineHost().processorCount = 4;
    EXPECT_EQ(0x20u, GetProcessPriorityClass());
    GetEngineHost().processorCount = 2;
    EXPECT_EQ(0x4000u, GetProcessPriorityClass());
}

// The nice value a fresh thread ends with after the preference is applied to it.
int NiceAfterApplying(int pref) {
    SetPrefInt("overall.generic.priority", pref);
    std::promise<pid_t> started;
    std::promise<void> checked;
    std::thread worker([&] {
        started.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
        checked.get_future().wait();
    });
    const pid_t tid = started.get_future().get();
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    const int rc = SetThreadPriorityFromPrefs(tid);
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    checked.set_value();
    worker.join();
    EXPECT_EQ(0, rc) << pref;
    return nice - base;
}

TEST_F(OutputPicture, ThreadPriorityLowersOnlyTheWorker) {
    if (getpriority(PRIO_PROCESS, 0) != 0) GTEST_SKIP() << "runs at a nice value other than 0";
    EXPECT_EQ(0, NiceAfterApplying(0));
    EXPECT_EQ(19, NiceAfterApplying(1));
    EXPECT_EQ(10, NiceAfterApplying(2));
    EXPECT_EQ(0, NiceAfterApplying(3));
    EXPECT_EQ(10, NiceAfterApplying(9));
    EXPECT_EQ(0, getpriority(PRIO_PROCESS, 0));
}

TEST(ReadSpeed, ReadsUpToTheAmountAndFailsQuietly) {
    TempDir dir;
    const std::string path = dir.path() + "/block.bin";
    WriteFile(path, std::string(3 << 20, 'x'));
    EXPECT_GT(MeasureReadSpeed(path.c_str(), 2048), 0.0f);
    EXPECT_GT(MeasureReadSpeed(path.c_str(), 1 << 20), 0.0f);  // more than the file holds
    EXPECT_EQ(0.0f, MeasureReadSpeed((dir.path() + "/missing").c_str(), 1024));
    WriteFile(dir.path() + "/empty", "");
    EXPECT_EQ(0.0f, MeasureReadSpeed((dir.path() + "/empty").c_str(), 1024));
}

}  // namespace
