// The video tab and its pages as a user drives them, then a real task: what
// was set on the x264 page, the tab's format, bitrate and maximum rate
// reaches the encoder's command line and the output that ffprobe reads.
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/job/muxer_table.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main.h"
#include "gui/dlg_video_option.h"
#include "gui/file_list.h"
#include "gui/notify_gui.h"
#include "gui/option_pages.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "gui/startup_state.h"
#include "gui/video_encoder_pages.h"
#include "gui/video_resource_ids.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/option_page_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using gui_test::PumpUntil;

// Sets options on the video tab and its x264 page through their controls, runs the queued task
// with the real engine, and checks both the command lines sent and the file made. KeepCommandLines
// stands in as the host callback and collects the command lines in g_commandLines. RunTask clears
// that list, starts the task and waits for its end, so CommandWith and AllCommands speak of the
// latest run. The settings must be in the preferences before RunTask, which is why tests check
// them there first.
constexpr int kVideoTab = 2;

// Global because the host callback is a plain function and cannot carry the fixture with it.
std::vector<std::string> g_commandLines;

int32_t KeepCommandLines(int32_t event, intptr_t first, intptr_t second) {
    if (event == static_cast<int32_t>(HostEvent::CommandLine)) {
        // A std::string must not be built from a null pointer, so a missing text is kept as an
        // empty line.
        g_commandLines.emplace_back(HostText(first) ? HostText(first) : "");
        return 0;
    }
    // Messages end here with 0 instead of going on to the window. A failed task still shows
    // through its state.
    if (event == static_cast<int32_t>(HostEvent::ErrorMessage) || event == static_cast<int32_t>(HostEvent::InfoMessage))
        return 0;
    return NotifyGui(event, first, second);
}

class VideoTabRunGuiTest : public gui_test::OptionPageGuiTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A fatal assertion inside a called function leaves only that function. The wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = KeepCommandLines;
        g_commandLines.clear();
        SetPrefString("overall.task.tempdir", home_.file("").c_str());
        // Without audio the size of the output depends on the video, which the bitrate test
        // compares.
        SetPrefInt("overall.audio.enabled", 0);
        SetPrefInt("overall.ui.promptCountDown", 2);
        TheStartup().caption = BuildCaption("");
        // Nobody sits at the screen to answer a prompt during the run.
        TheStartup().assumedAnswer = AssumeYes;
        ASSERT_NO_FATAL_FAILURE(OpenPage(kVideoTab));
        // Gives null if the tab number opened some other page, and the assertion then stops the
        // test before the pointer is used.
        tab_ = dynamic_cast<CDlgVideoOption*>(page_);
        ASSERT_NE(nullptr, tab_);
        ClipSpec spec;
        spec.width = 320;
        spec.height = 240;
        clip_ = MakeClip(home_.path(), "clip", spec);
        ASSERT_FALSE(clip_.empty());
        ASSERT_NE(nullptr, TheFileList().AddFile(clip_.c_str(), nullptr, 0, 0));
    }
    void TearDown() override {
        // A test that failed midway may leave a task running. Its threads are stopped and waited
        // for before the page, the engine and the callback go away.
        StopTask(nullptr);
        WaitTranscodeThreads(30000);
        ClosePage();
        shell_test::RemoveRealEngine();
        AppHost().callback = nullptr;
        ShellTest::TearDown();
    }
    // Runs the queued task into a folder of its own; the one file it made, or "".
    std::string RunTask(const std::string& name) {
        const std::string out = home_.file(name);
        EXPECT_EQ(0, MakeDir(out.c_str()));
        // Every run has a new folder, so the one file found there must be its output.
        SetPrefString("overall.task.destdir", out.c_str());
        g_commandLines.clear();
        Task* task = GetTask(0);
        // After a first run the task is Done. Setting it to Ready lets one test run the same task
        // twice.
        task->state = TaskState::Ready;
        EXPECT_EQ(0, StartTranscode());
        // The event loop has to keep running while the engine works. Waiting for Error too lets a
        // failed task end the wait at once, and the check on Done then reports it.
        EXPECT_TRUE(PumpUntil([&] { return task->state == TaskState::Done || task->state == TaskState::Error; }, 120000));
        // The folder is read only after the threads have ended, when no more files can appear or
        // change.
        EXPECT_EQ(1, WaitTranscodeThreads(30000));
        EXPECT_EQ(TaskState::Done, task->state) << "error " << static_cast<int>(task->error);
        std::vector<std::string> files;
        if (DIR* dir = opendir(out.c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.') files.push_back(out + "/" + entry->d_name);
            closedir(dir);
        }
        EXPECT_EQ(1u, files.size()) << name;
        // An empty name tells the caller that there were no files or several, and the tests stop
        // on it.
        return files.size() == 1 ? files[0] : "";
    }
    // The first command line that holds the text.
    static std::string CommandWith(const std::string& text) {
        for (const std::string& line : g_commandLines)
            if (line.find(text) != std::string::npos) return line;
        return "";
    }
    static std::string AllCommands() {
        std::string all;
        for (const std::string& line : g_commandLines) all += line + "\n";
        return all;
    }
    // One field of the first video stream as ffprobe prints it.
    static std::string VideoField(const std::string& file, const char* field) {
        // These options print the bare value, without the key or section lines around it. Only the
        // line end is left to cut before comparing.
        std::string out = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                      std::string("stream=") + field, "-of", "default=nw=1:nk=1", file})
                              .output;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    static std::string FormatName(const std::string& file) {
        std::string out = RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
                                      "default=nw=1:nk=1", file})
                              .output;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    static long long SizeOf(const std::string& file) {
        struct stat st {};
        // A missing file gives -1, which cannot be mistaken for an empty one.
        return stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    }

    CDlgVideoOption* tab_ = nullptr;
    std::string clip_;
};

TEST_F(VideoTabRunGuiTest, BFramesTypedOnTheX264PageReachX264AndTheStream) {
    for (const char* tool : {"x264", "mkvmerge", "ffprobe"}) VELQ_REQUIRE_TOOL(tool);
    // With 1, as in the next test, choosing the format would also choose the encoder.
    SetPrefInt("overall.video.autoEncoder", 0);
    Pick(*tab_, VideoFormatList, VideoCodecH264);
    Pick(*tab_, VideoEncoderList, VideoEncoderX264);
    main_->CreateSubPage(1);
    // The sub-page is asked for by number. The cast confirms that it is the x264 one before
    // anything is typed into it.
    auto* x264 = dynamic_cast<CDlgX264*>(main_->subPage);
    ASSERT_NE(nullptr, x264);
    Type(*x264, PageBFramesCombo, "0");
    // Typing must have reached the preference, or the long encode below would prove nothing. By
    // default x264 uses B-frames, so the 0 in the stream shows that the option arrived.
    ASSERT_EQ(0, GetPrefInt("videoenc.x264.bframes"));
    const std::string output = RunTask("bframes");
    ASSERT_FALSE(output.empty());
    EXPECT_NE("", CommandWith("--bframes 0")) << AllCommands();
    EXPECT_EQ("h264", VideoField(output, "codec_name"));
    EXPECT_EQ("0", VideoField(output, "has_b_frames"));
}

TEST_F(VideoTabRunGuiTest, FormatBitrateAndMaximumRateFromTheTabReachFfmpeg) {
    VELQ_REQUIRE_TOOL("ffprobe");
    SetPrefInt("overall.video.autoEncoder", 1);
    SetPrefInt("overall.video.mode", 0);
    // The two preferences were set behind the tab's back, so its controls are brought up to date
    // before they are used.
    tab_->UpdateControls();
    Pick(*tab_, VideoFormatList, VideoCodecMpeg4);
    ASSERT_EQ(VideoEncoderFFmpeg, GetPrefInt("overall.video.encoder")) << "the automatic choice";
    // One value box serves every rate kind. The kind must be picked first, since it decides which
    // preference the typed number goes to: 0 the bitrate, 2 the maximum rate.
    Pick(*tab_, VideoRateKindList, 0);
    Type(*tab_, VideoRateValueBox, "150");
    Pick(*tab_, VideoRateKindList, 2);
    Type(*tab_, VideoRateValueBox, "900");
    ASSERT_EQ(150, GetPrefInt("overall.video.bitrate"));
    ASSERT_EQ(900, GetPrefInt("overall.video.maxrate"));
    const std::string low = RunTask("low");
    ASSERT_FALSE(low.empty());
    const std::string command = CommandWith("mpeg4");
    // The tab counts in Kbps and FFmpeg in bits per second, so 150 becomes 150000 and 900 becomes
    // 900000.
    EXPECT_NE(std::string::npos, command.find("-b:v 150000")) << AllCommands();
    EXPECT_NE(std::string::npos, command.find("-maxrate 900000")) << command;
    EXPECT_EQ("mpeg4", VideoField(low, "codec_name"));

    Pick(*tab_, VideoRateKindList, 0);
    Type(*tab_, VideoRateValueBox, "1500");
    Pick(*tab_, VideoRateKindList, 2);
    Type(*tab_, VideoRateValueBox, "3000");
    const std::string high = RunTask("high");
    ASSERT_FALSE(high.empty());
    // The bitrate rose tenfold, but more than twice the size is enough here. This leaves room for
    // an encoder that misses its target.
    EXPECT_GT(SizeOf(high), 2 * SizeOf(low)) << "the size follows the bitrate: " << SizeOf(low) << " and " << SizeOf(high);
}

TEST_F(VideoTabRunGuiTest, Wmv8FromTheTabComesOutAsWmv2InAsf) {
    VELQ_REQUIRE_TOOL("ffprobe");
    SetPrefInt("overall.video.autoEncoder", 1);
    Pick(*tab_, VideoFormatList, VideoCodecWmv2);
    // The container was never picked by hand. It came with the format, as the ASF companion of
    // WMV2.
    ASSERT_EQ(ContainerAsf, GetPrefInt("overall.container.format"));
    const std::string output = RunTask("wmv");
    ASSERT_FALSE(output.empty()) << AllCommands();
    EXPECT_NE("", CommandWith("wmv2")) << AllCommands();
    EXPECT_EQ("wmv2", VideoField(output, "codec_name"));
    EXPECT_EQ("asf", FormatName(output));
}

}  // namespace
