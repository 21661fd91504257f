// The words that describe a task: the source's figures (from a table of
// made-up tasks, and from a real clip's scan against ffprobe) and the target's
// estimate, which is worked in 64 bits.
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/gui_strings.h"
#include "gui/summary_tree.h"
#include "sources/scan_probes_install.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Lines as "depth:text".
class RecordingSink final : public SummarySink {
public:
    // The depth counted so far becomes the prefix, so an expectation such as "2:Channels: 2"
    // checks how deep a line is nested as well as its words.
    void Add(const std::string& text) override { lines.push_back(std::to_string(depth_) + ":" + text); }
    // The heading is recorded before the depth grows, so it keeps the depth of its parent: at
    // depth 0 it gives "0:..." and the next Add gives "1:...".
    void BeginGroup(const std::string& text) override {
        Add(text);
        ++depth_;
    }
    void EndGroup() override { --depth_; }
    // Compares whole lines, prefix included; the right words at another depth do not count.
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::string All() const {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }
    std::vector<std::string> lines;

private:
    int depth_ = 0;
};

// Starts each test from the default preset file of the source tree. The target test then sets by
// name just the preferences its estimate depends on. A failed load ends SetUp with a fatal
// failure, and the test body does not run.
class SummaryTreeTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
    }
    // A task whose streams count as scanned, so no probe runs.
    static Task* ScannedTask() {
        // The path need not exist, because the flag below stands in for a scan. The caller frees
        // the task.
        Task* task = AllocTask("/nowhere/made-up.mkv");
        task->flags |= TaskHasStreams;
        SetString(&task->container, "Matroska");
        return task;
    }
};

TEST_F(SummaryTreeTest, SourceFiguresFollowTheirRanges) {
    struct Case {
        int32_t bitrate, duration, size;
        uint16_t overhead;
        const char* lines[3];
    };
    // The first row shows that tenths are cut, not rounded: 83456 ms gives 83.4, where rounding
    // would give 83.5. The others show where units change: 9999 stays in bps while 1500000 is
    // given in Kbps and 25000000 in Mbps, and 2048 KB becomes 2 MB while 500 stays in KB.
    const Case cases[] = {
        {1500000, 83456, 500, 250, {"1:Bitrate: 1500 Kbps", "1:Duration: 83.4 seconds", "1:Size: 500 KB"}},
        {25000000, 1000, 2048, 0, {"1:Bitrate: 25 Mbps", "1:Duration: 1.0 seconds", "1:Size: 2 MB"}},
        {9999, 99, 0, 0, {"1:Bitrate: 9999 bps", nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        Task* task = ScannedTask();
        task->bitrate = c.bitrate;
        task->duration = c.duration;
        task->size = c.size;
        task->overhead = c.overhead;
        RecordingSink sink;
        FillSourceSummary(sink, task, nullptr);
        // With no name passed in, the container line comes first at depth 0 and the figures sit
        // one level below it.
        EXPECT_EQ("0:Container: Matroska", sink.lines.at(0));
        for (const char* line : c.lines) {
            // Rows with fewer than three lines are filled up with null.
            if (!line) continue;
            EXPECT_TRUE(sink.Has(line)) << line << " in\n" << sink.All();
        }
        // The overhead is held in hundredths of a percent, so 250 reads 2.5%. For the rows with 0
        // the same check demands that this line is absent.
        EXPECT_EQ(c.overhead != 0, sink.Has("1:Overhead: 2.5%")) << sink.All();
        // A duration below 100 ms has no tenth to show but still a line; no size gives no line.
        EXPECT_EQ(c.size > 0, sink.All().find("Size:") != std::string::npos);
        task->Free();
    }
}

TEST_F(SummaryTreeTest, StreamLinesAndTheNoTaskLine) {
    Task* task = ScannedTask();
    VideoStreamInfo video;
    video.width = 720;
    video.height = 576;
    video.darNum = 16;
    video.darDen = 9;
    video.fpsNum = 25;
    video.fpsDen = 1;
    video.scanMode = 't';
    SetString(&video.codec, "H.264");
    // The stream is moved into the task, so the local must not be read after this.
    task->videoStreams.push_back(std::move(video));
    AudioStreamInfo audio;
    audio.id = 1;
    audio.bitrate = 128000;
    audio.bitrateMode = 2;
    audio.sampleRate = 48000;
    audio.channels = 2;
    audio.volume = 84.5f;
    task->audioStreams.push_back(std::move(audio));
    RecordingSink sink;
    // With a name given, that name is the line at depth 0, each stream is a group at depth 1 and
    // its figures are at depth 2.
    FillSourceSummary(sink, task, "made-up.mkv");
    // The pixel aspect is derived: 16:9 is 1.778, the frame's own ratio 720/576 is 1.25, and 1.778
    // / 1.25 gives 1.42. Only presence is checked, so the order of the lines and any further ones
    // are left open.
    for (const char* line : {"0:made-up.mkv", "2:Resolution: 720x576", "2:Aspect ratio: 16:9(1.78:1)",
                             "2:Pixel aspect: 1.42", "2:Frame rate: 25.00 fps", "2:Scan: Interlaced TFF",
                             "1:Audio (1): ", "2:Bitrate: 128.0 Kbps (VBR)", "2:Sample rate: 48000 Hz",
                             "2:Channels: 2", "2:Volume: 4.50 dB", "1:Video (0): H.264"})
        EXPECT_TRUE(sink.Has(line)) << line << " in\n" << sink.All();
    task->Free();
    RecordingSink none;
    // A null task is a valid input. Comparing the whole list shows that the hint is the only line
    // written.
    FillSourceSummary(none, nullptr, nullptr);
    EXPECT_EQ(std::vector<std::string>{"0:(select a file)"}, none.lines);
}

TEST_F(SummaryTreeTest, TheSizeEstimateIsWorkedIn64Bits) {
    // The duration is divided first and loses its remainder: 600000 / 1024 = 585, then (128 +
    // 1000) * 585 / 8 = 82485. Multiplying first would give a slightly larger result.
    EXPECT_EQ(82485, EstimateSizeKB(128, 1000, 600000));
    // Ten hours at 60000 kbps of video and 1500 of audio overflowed 32 bits before.
    EXPECT_EQ(int64_t{61500} * (36000000 / 1024) / 8, EstimateSizeKB(1500, 60000, 36000000));
    // Times 8 gives the product back: 61500 * 35156 = 2162094000, just above the 32-bit limit of
    // 2147483647. This keeps the inputs large enough for the check above to mean something.
    EXPECT_GT(EstimateSizeKB(1500, 60000, 36000000) * 8, int64_t{INT32_MAX}) << "the product that overflowed";
    EXPECT_EQ(0, EstimateSizeKB(0, 0, 600000));
    EXPECT_EQ(0, EstimateSizeKB(128, 1000, 0));
}

TEST_F(SummaryTreeTest, TheTargetEstimateReadsMegabytesOrNAInQualityMode) {
    Task* task = ScannedTask();
    task->duration = 600000;
    // The stream needs only a size, which the target's resolution line repeats.
    task->videoStreams.emplace_back();
    task->videoStreams.back().width = 320;
    task->videoStreams.back().height = 240;
    // Audio is switched off so that the video bit rate alone makes up the estimate; mode 0 is the
    // one that works from that bit rate.
    SetPrefInt("overall.video.enabled", 1);
    SetPrefInt("overall.video.copy", 0);
    SetPrefInt("overall.audio.enabled", 0);
    SetPrefInt("overall.video.mode", 0);
    SetPrefInt("overall.video.bitrate", 1000);
    RecordingSink sized;
    FillTargetSummary(sized, task);
    EXPECT_TRUE(sized.Has("0:Estimated size: 71 MB")) << sized.All();  // 1000 * 585 / 8 = 73125 KB
    EXPECT_TRUE(sized.Has("1:Resolution: 320x240")) << sized.All();
    // Only the mode changes here, so the missing figure comes from the mode and not from the bit
    // rate or the duration.
    SetPrefInt("overall.video.mode", 1);
    RecordingSink quality;
    FillTargetSummary(quality, task);
    EXPECT_TRUE(quality.Has("0:Estimated size: N/A")) << quality.All();
    task->duration = 36000000;
    // The mode has to go back to 0, or the estimate would stay at N/A. Then 62000 * 35156 / 8 =
    // 272459000 KB, and divided by 1024 that is 266073 MB; the product before the division by 8 is
    // again beyond 32 bits.
    SetPrefInt("overall.video.mode", 0);
    SetPrefInt("overall.video.bitrate", 62000);
    RecordingSink longTask;
    FillTargetSummary(longTask, task);
    EXPECT_TRUE(longTask.Has("0:Estimated size: 266073 MB")) << longTask.All();
    task->Free();
}

TEST_F(SummaryTreeTest, ARealPalClipAgainstFfprobe) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    // This task is not marked as scanned, so its figures have to come from the probes installed
    // here.
    InstallScanProbes();
    const std::string clip = home_.file("pal.mkv");
    // Both generated sources are endless, so "-t 2" is what lets ffmpeg finish. The sine source is
    // mono and "-ac 2" makes the two channels expected below; setdar gives the 720x576 picture its
    // 16:9 shape and so the pixel aspect of 1.42.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25",
                             "-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "2", "-vf", "setdar=16/9", "-ac",
                             "2", "-c:v", "libx264", "-c:a", "aac", clip})
                     .exitCode);
    const ClipFacts facts = ProbeClip(clip);
    Task* task = AllocTask(clip.c_str());
    RecordingSink sink;
    FillSourceSummary(sink, task, "pal.mkv");
    // Only the resolution is taken from the probed facts; the other expected lines follow from the
    // ffmpeg arguments.
    const std::string resolution = "2:Resolution: " + std::to_string(facts.width) + "x" + std::to_string(facts.height);
    for (const std::string& line : {resolution, std::string("2:Aspect ratio: 16:9(1.78:1)"),
                                    std::string("2:Pixel aspect: 1.42"), std::string("2:Sample rate: 48000 Hz"),
                                    std::string("2:Channels: 2")})
        EXPECT_TRUE(sink.Has(line)) << line << " in\n" << sink.All();
    task->Free();
}

}  // namespace
