// The stream scan's choices and arithmetic, with fake probes that record
// their calls and fill the task as a script says (the real probes are tested
// on real tools in the sources' tests).
#include "core/host/core_strings.h"
#include "core/tasks/engine_state.h"
#include "core/files/file_types.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/job/task_scan.h"
#include "tests/core/host_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Replaces the tools behind ScanTask with static functions that log their names and fill in fixed
// stream data, then checks which ones a scan runs and what it computes from their results. The
// script and the call log are static, as the probes have no object to keep them in, so Install
// resets them before each test. A test sets the script, makes a real small file, scans it, and
// reads the log and the task. The log is cleared between scans wherever one scan has to be told
// from the next.
struct FakeProbes {
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    // What the media-information fake finds.
    static bool& InfoFindsStreams() {
        static bool finds = true;
        return finds;
    }
    static std::string& InfoVideoCodec() {
        static std::string codec;
        return codec;
    }
    static bool MediaInfo(Task* task) {
        Calls().push_back("mediainfo");
        // Finding nothing still counts as a successful run, so the scan must judge by the task's
        // stream lists and not by this result.
        if (!InfoFindsStreams()) return true;
        VideoStreamInfo video;
        video.width = 320;
        video.height = 240;
        // Together with the audio below this makes 1,024,000, the sum the overhead test relies on.
        video.bitrate = 900000;
        SetString(&video.codec, InfoVideoCodec().c_str());
        task->videoStreams.push_back(video);
        AudioStreamInfo audio;
        audio.bitrate = 124000;
        task->audioStreams.push_back(audio);
        return true;
    }
    static bool Identify(Task*, bool rescan) {
        // The two names let a test tell a pass that adds to streams already found from one that
        // starts with none.
        Calls().push_back(rescan ? "identify-rescan" : "identify");
        return true;
    }
    // The pass started ahead: "identify-started" now, the pass's own entry when completed.
    static std::function<bool(Task*, bool)> IdentifyAhead(const Task&) {
        Calls().push_back("identify-started");
        return Identify;
    }
    static bool Mp4(Task*) {
        Calls().push_back("mp4info");
        return true;
    }
    static void Install() {
        // Value-initialised, so identifyAhead is empty until a test sets it.
        ScanProbes probes{};
        probes.mediaInfo = MediaInfo;
        probes.identify = Identify;
        probes.mp4Info = Mp4;
        SetScanProbes(probes);
        Calls().clear();
        InfoFindsStreams() = true;
        InfoVideoCodec().clear();
    }
};

class TaskScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEngineState(TheEngineState());
        SetHostCallback(HostRecorder::Callback);
        FakeProbes::Install();
    }
    void TearDown() override {
        SetScanProbes({});
        SetHostCallback(nullptr);
        CoreStrings().Destroy();
        // The tests leave their tasks allocated; resetting the table gives the next test an empty
        // one.
        ResetTaskTable(TheEngineState());
        InitEngineState(TheEngineState());
    }
    // The extension matters, since the scan picks its probes by it, and the default content is
    // there because an empty file is reported as an error of its own.
    Task* FileTask(const std::string& name, const std::string& content = "not really media") {
        std::string path = dir_.file(name);
        EXPECT_TRUE(WriteFile(path, content));
        return AllocTask(path.c_str());
    }
    TempDir dir_;
    HostRecorder host_;
};

TEST_F(TaskScanTest, ScannedTaskAndTextsNeedNoProbe) {
    for (const char* name : {"list.m3u", "notes.txt"}) {
        Task* task = FileTask(name);
        EXPECT_EQ(0, ScanTask(task, false)) << name;
        EXPECT_TRUE(task->flags & TaskHasStreams) << name;
    }
    Task* clip = FileTask("clip.mkv");
    ASSERT_EQ(0, ScanTask(clip, false));
    // Drops the entries of the first scan, so anything found below comes from the second.
    FakeProbes::Calls().clear();
    EXPECT_EQ(0, ScanTask(clip, false));
    EXPECT_TRUE(FakeProbes::Calls().empty()) << "a second scan starts no tool";
}

// Each row tells which probes run, in order. A quick scan stops after the first even when it found
// nothing. Otherwise identify follows, as a rescan if streams are known, and mp4info comes last
// for an .mp4 that still has none. The .wmv differs from a.mkv only in its name, so it is ruled
// out before a pass is started ahead. The DFSC codec is known only after mediainfo has run: there
// the pass has been started, but its result is never asked for.
TEST_F(TaskScanTest, ProbesChosenByWhatTheFirstFinds) {
    struct Case {
        const char* name;
        bool infoFinds;
        const char* videoCodec;
        bool quick;
        std::vector<std::string> calls;
        // With a probe that starts the identify pass ahead of the media-information tool.
        std::vector<std::string> callsAhead;
    } cases[] = {
        {"a.mkv", true, "", false, {"mediainfo", "identify-rescan"}, {"identify-started", "mediainfo", "identify-rescan"}},
        {"b.mkv", true, "", true, {"mediainfo"}, {"mediainfo"}},
        {"c.avi", true, "DFSC", false, {"mediainfo"}, {"identify-started", "mediainfo"}},
        {"d.wmv", true, "", false, {"mediainfo"}, {"mediainfo"}},
        {"e.mkv", false, "", false, {"mediainfo", "identify"}, {"identify-started", "mediainfo", "identify"}},
        {"f.mp4", false, "", false, {"mediainfo", "identify", "mp4info"},
         {"identify-started", "mediainfo", "identify", "mp4info"}},
        {"g.mp4", false, "", true, {"mediainfo"}, {"mediainfo"}},
    };
    for (const bool ahead : {false, true}) {
        // Takes the installed probes and changes just one, so both rounds share the same fakes.
        ScanProbes probes = GetScanProbes();
        probes.identifyAhead = ahead ? FakeProbes::IdentifyAhead : nullptr;
        SetScanProbes(probes);
        for (const Case& c : cases) {
            FakeProbes::Calls().clear();
            FakeProbes::InfoFindsStreams() = c.infoFinds;
            FakeProbes::InfoVideoCodec() = c.videoCodec;
            Task* task = FileTask(c.name);
            // The result isn't checked, because rows whose probes find no stream are expected to
            // fail; only the calls count here.
            ScanTask(task, c.quick);
            EXPECT_EQ(ahead ? c.callsAhead : c.calls, FakeProbes::Calls()) << c.name << (ahead ? " ahead" : "");
        }
    }
}

// The size is in units of 1024 bytes and the duration in milliseconds: 10000 * 1024 * 8 bits over
// 80 seconds is 1,024,000 bits per second.
TEST_F(TaskScanTest, BitrateFromSizeAndOverheadNeverNegative) {
    Task* task = FileTask("clip.mkv");
    task->size = 10000;
    task->duration = 80000;
    ASSERT_EQ(0, ScanTask(task, false));
    EXPECT_EQ(1024000, task->bitrate);
    EXPECT_EQ(0, task->overhead) << "900,000 + 124,000 fill the whole bitrate";

    // Streams that claim more than the whole file: no share, not a wrapped 16-bit number.
    Task* over = FileTask("over.mkv");
    // Half the size gives 512,000 against streams of 1,024,000. The raw share would be -10000,
    // which an unsigned 16-bit field would show as 55536.
    over->size = 5000;
    over->duration = 80000;
    ASSERT_EQ(0, ScanTask(over, false));
    EXPECT_EQ(512000, over->bitrate);
    EXPECT_EQ(0, over->overhead);

    Task* share = FileTask("share.mkv");
    share->size = 20000;
    share->duration = 80000;
    ASSERT_EQ(0, ScanTask(share, false));
    // Overhead is in hundredths of a percent: (2,048,000 - 1,024,000) / 2,048,000 is 50%, stored
    // as 5000.
    EXPECT_EQ(5000, share->overhead) << "half of 2,048,000 is the container's";
    EXPECT_EQ(320u, share->cropWidth);
    EXPECT_EQ(240u, share->cropHeight);
    EXPECT_EQ(CategoryVideo | CategoryAudio, static_cast<uint32_t>(share->mediaFlags));
}

TEST_F(TaskScanTest, UnreadableSourcesKeepAnErrorAndAreScannedAgain) {
    // The log lines are compared with real sentences below, so the text table has to be loaded
    // before the first scan.
    ASSERT_EQ(0, CoreStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzcore", 0));
    FakeProbes::InfoFindsStreams() = false;
    Task* missing = AllocTask(dir_.file("gone.mkv").c_str());
    EXPECT_EQ(-1, ScanTask(missing, false));
    EXPECT_FALSE(missing->flags & TaskHasStreams);
    EXPECT_EQ(TaskError::SourceMissing, missing->error);
    // A missing file is noticed before any tool is started.
    EXPECT_TRUE(FakeProbes::Calls().empty());

    Task* empty = FileTask("empty.mkv", "");
    Task* text = FileTask("text.mkv");
    for (Task* task : {empty, text}) {
        EXPECT_EQ(-1, ScanTask(task, false));
        // This flag is what makes a later scan return early, so leaving it unset allows the retry
        // at the end of this test.
        EXPECT_FALSE(task->flags & TaskHasStreams) << "not marked as scanned and fine";
        EXPECT_EQ(TaskError::NoStreams, task->error);
    }
    // A copy taken after all three failures, so the checks below don't depend on the order or
    // number of lines.
    std::vector<std::string> lines = host_.Texts(HostEvent::LogLine);
    auto logged = [&](const std::string& what) {
        for (const std::string& line : lines)
            if (line.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged(dir_.file("gone.mkv")));
    EXPECT_TRUE(logged(dir_.file("empty.mkv")));
    EXPECT_TRUE(logged("No audio or video stream can be read from " + dir_.file("text.mkv")));
    EXPECT_TRUE(logged(dir_.file("empty.mkv") + " is empty"));

    // Once a probe can read it, the next scan finds the streams and clears the error.
    FakeProbes::InfoFindsStreams() = true;
    FakeProbes::Calls().clear();
    EXPECT_EQ(0, ScanTask(text, false));
    EXPECT_FALSE(FakeProbes::Calls().empty());
    EXPECT_EQ(TaskError::None, text->error);
}

}  // namespace
