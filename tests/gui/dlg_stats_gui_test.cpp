// The statistics window on a real main window: opened and closed by its menu
// command, attached to the main window's right edge, and in a real queue run
// of two lavfi clips opened at the start, counting the first task done, its
// figures moving while the second runs, closed at the end;
// a screenshot of the display, read by tesseract, shows the queued file in
// the task list beside the figures.
#include "gui/dlg_stats.h"

#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/job/muxer_table.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main.h"
#include "gui/file_list.h"
#include "gui/file_list_cells.h"
#include "gui/notify_gui.h"
#include "gui/resource_ids.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "gui/stats_figures.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <wx/checkbox.h>

#include <set>

namespace {

using gui_test::PumpFor;
using gui_test::PumpUntil;

// Texts of the engine's messages, kept so that a failing wait can print the first one as its
// likely reason.
std::vector<std::string> g_messages;

// Host callback that holds back errors and infos and answers 0 for them, so they do not reach the
// GUI during a run. Other events go on to NotifyGui, which the real window depends on. A message
// without text is kept as an empty string.
int32_t KeepMessages(int32_t event, intptr_t first, intptr_t second) {
    const auto kind = static_cast<HostEvent>(event);
    if (kind == HostEvent::ErrorMessage || kind == HostEvent::InfoMessage) {
        g_messages.emplace_back(HostText(first) ? HostText(first) : "");
        return 0;
    }
    return NotifyGui(event, first, second);
}

// tesseract's reading of a part of the screenshot, enlarged (it reads small text better so).
std::string ReadScreenPart(const std::string& shot, const wxRect& part) {
    // The part's x goes into the file name, so the cuts of the task list and of the statistics
    // window, which stand side by side, do not overwrite each other.
    const std::string cut = shot + "." + std::to_string(part.x) + ".png";
    const std::string geometry = std::to_string(part.width) + "x" + std::to_string(part.height) + "+" +
                                 std::to_string(part.x) + "+" + std::to_string(part.y);
    // A failed cut gives an empty reading, which then fails the searches for text in the caller.
    if (RunProgram({"convert", shot, "-crop", geometry, "+repage", "-resize", "300%", cut}).exitCode != 0) return "";
    // Mode 6 makes tesseract treat the picture as one uniform block of text.
    return RunProgram({"tesseract", cut, "stdout", "--psm", "6"}).output;
}

// Fixture for the statistics window with the real engine behind it. Output and temporary files go
// below the test's home directory, and the engine's messages are collected by KeepMessages.
class DlgStatsGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A failing ASSERT inside a helper returns from that helper alone. This wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = KeepMessages;
        // The list is global and would otherwise carry messages over from the previous test.
        g_messages.clear();
        SetPrefInt("overall.ui.promptCountDown", 2);
        SetPrefInt("overall.ui.stats", 0);
        SetPrefString("overall.ui.param", "640,400,0,0");
        const std::string out = home_.file("out");
        ASSERT_EQ(0, MakeDir(out.c_str()));
        SetPrefString("overall.task.destdir", out.c_str());
        SetPrefString("overall.task.tempdir", home_.file("").c_str());
        TheStartup().caption = BuildCaption("");
        TheStartup().assumedAnswer = AssumeYes;
        InstallTaskList();
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        main_.hwnd->Show();
    }
    // The order matters: the run is stopped and its threads waited for first, since they report
    // through the host callback to these windows. Then the statistics window closes, the main
    // window follows, and the engine and callback are removed last.
    void TearDown() override {
        StopTask(nullptr);
        WaitTranscodeThreads(30000);
        Stats().Close();
        main_.Destroy();
        SetMainWindow(nullptr);
        shell_test::RemoveRealEngine();
        AppHost().callback = nullptr;
        ShellTest::TearDown();
    }
    // Static, like Field below, so that the tests' lambdas can use them without capturing the
    // fixture.
    static CDlgStats& Stats() { return TheStatsWindow(); }
    static std::string Field(int id) { return Stats().GetItemText(id); }
    CDlgMain main_;
};

TEST_F(DlgStatsGuiTest, ItsCommandOpensAndClosesItAgainstTheMainWindowsRightEdge) {
    SetPrefInt("overall.task.parallelize", 1);
    const struct {
        int mainHeight;
        // The expected alignment depends on which window is higher: beside a main window of height
        // 120 the tops meet, beside one of 900 the bottoms do.
        bool topsMeet;
    } cases[] = {{120, true}, {900, false}};
    for (const auto& c : cases) {
        main_.MoveTo(30, 40, 500, c.mainHeight);
        ASSERT_TRUE(main_.OnMenuCommand(40089));
        ASSERT_NE(nullptr, Stats().hwnd) << "opened";
        const wxRect main = main_.hwnd->GetRect(), stats = Stats().hwnd->GetRect();
        // wxRect's GetRight is the last pixel inside, x + width - 1. A main window at 30 with
        // width 500 ends at 529, so the statistics window has to start at 530.
        EXPECT_EQ(main.GetRight() + 1, stats.x) << "its left edge on the main window's right edge";
        if (c.topsMeet) EXPECT_EQ(main.y, stats.y) << "the lower main window: tops meet";
        else EXPECT_EQ(main.GetBottom(), stats.GetBottom()) << "the higher main window: bottoms meet";
        auto* combined = dynamic_cast<wxCheckBox*>(Stats().GetItem(StatsCombined));
        ASSERT_NE(nullptr, combined);
        EXPECT_TRUE(combined->IsChecked()) << "summing stays on";
        EXPECT_FALSE(combined->IsShown()) << "hidden with one parallel task";
        // The same command closes the window when it is open. The loop relies on this, since the
        // next pass expects the command to open it again beside a main window of another height.
        ASSERT_TRUE(main_.OnMenuCommand(40089));
        EXPECT_TRUE(PumpUntil([] { return Stats().hwnd == nullptr; }, 2000)) << "closed again";
    }
}

TEST_F(DlgStatsGuiTest, ShowingItOpenResetsTheFiguresAndMovingTheMainWindowTakesItAlong) {
    SetPrefInt("overall.task.parallelize", 2);
    Stats().Show(&main_);
    ASSERT_NE(nullptr, Stats().hwnd);
    EXPECT_TRUE(Stats().GetItem(StatsCombined)->IsShown()) << "two parallel tasks: the sum can be chosen";
    // Made-up figures, so that the zeros checked below must come from the second Show, which is
    // called on a window that is already open.
    Stats().SetItemText(StatsFrames, "99f");
    Stats().SetItemText(StatsSpeed, "1.50X");
    Stats().Show(&main_);
    EXPECT_EQ("0", Field(StatsFrames));
    EXPECT_EQ("0", Field(StatsSpeed));
    main_.MoveTo(70, 20, 400, 300);
    // Pumping is needed because the statistics window moves in response to the main window's
    // events, not necessarily within MoveTo.
    EXPECT_TRUE(PumpUntil([&] { return Stats().hwnd->GetRect().x == main_.hwnd->GetRect().GetRight() + 1; }, 2000));
}

TEST_F(DlgStatsGuiTest, ARealRunOpensItCountsTasksMovesItsFiguresAndClosesItAtTheEnd) {
    for (const char* tool : {"ffmpeg", "x264", "mplayer", "mkvmerge"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    // Held to 4x real time the long clip takes about six seconds: long enough for a remaining time to show.
    SetPrefFloat("overall.generic.encodingSpeed", 4.0f);
    ClipSpec spec;
    spec.audio = true;
    spec.width = 320;
    spec.height = 240;
    spec.seconds = 24.0;
    const std::string clip = MakeClip(home_.path(), "statsclip", spec);
    ASSERT_FALSE(clip.empty());
    // The same spec is used again with just the length changed. The short clip gives a task that
    // finishes early, while the long one leaves time to watch the figures.
    spec.seconds = 4.0;
    const std::string first = MakeClip(home_.path(), "first", spec);
    ASSERT_FALSE(first.empty());
    // The short clip is added first, so it takes row 0 and runs first; the long one is row 1, the
    // row whose state is awaited at the end.
    ASSERT_NE(nullptr, TheFileList().AddFile(first.c_str(), nullptr, 0, 0));
    ASSERT_NE(nullptr, TheFileList().AddFile(clip.c_str(), nullptr, 0, 0));
    ASSERT_EQ(nullptr, Stats().hwnd);
    ASSERT_EQ(0, StartTranscode());
    ASSERT_TRUE(PumpUntil([] { return Stats().hwnd != nullptr; }, 10000)) << "opened with the run";
    EXPECT_EQ(main_.hwnd->GetRect().GetRight() + 1, Stats().hwnd->GetRect().x);
    EXPECT_EQ("0", Field(StatsProcessed));
    // The window is checked before its field is read, because the run may close it while the test
    // is still waiting.
    ASSERT_TRUE(PumpUntil([] { return Stats().hwnd && Field(StatsProcessed) == "1"; }, 60000))
        << "the first task counted" << (g_messages.empty() ? "" : ": " + g_messages.front());
    // The one processed task has to be counted as encoded, with errors and skipped both still at
    // 0.
    EXPECT_EQ("1", Field(StatsEncoded));
    EXPECT_EQ("0", Field(StatsErrors));
    EXPECT_EQ("0", Field(StatsSkipped));
    // Sets keep different values only, so three entries mean that the frame figure really changed
    // twice and was not just read three times.
    std::set<std::string> frames, positions;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (!Stats().hwnd) return false;
            if (!Field(StatsFrames).empty()) frames.insert(Field(StatsFrames));
            if (!Field(StatsPosition).empty()) positions.insert(Field(StatsPosition));
            return frames.size() >= 3 && !Field(StatsRemaining).empty();
        },
        60000))
        << "frames seen: " << frames.size() << (g_messages.empty() ? "" : ", " + g_messages.front());
    EXPECT_EQ('f', Field(StatsFrames).back());
    EXPECT_FALSE(positions.empty());
    EXPECT_NE(std::string::npos, Field(StatsRemaining).find(GuiText("secs"))) << Field(StatsRemaining);
    EXPECT_EQ("fps", Field(StatsFps).substr(Field(StatsFps).size() - 3));
    EXPECT_FALSE(Field(StatsCpu).empty());
    EXPECT_FALSE(Field(StatsMemory).empty());

    if (ToolAvailable("import") && ToolAvailable("tesseract")) {
        // Gives the windows time to paint their latest values before the picture is taken.
        PumpFor(200);
        // The GUI thread waits in the reads below, so the figures stay as the screenshot shows them.
        const std::string shot = home_.file("shot.png");
        ASSERT_EQ(0, RunProgram({"import", "-window", "root", shot}).exitCode);
        const std::string list = ReadScreenPart(shot, TheFileList().GetItem(FileListControl)->GetScreenRect());
        EXPECT_NE(std::string::npos, list.find("statsclip.mkv")) << "the task list:\n" << list;
        const std::string figures = ReadScreenPart(shot, Stats().hwnd->GetScreenRect());
        for (const char* label : {"Frames", "Remaining", "Encoding speed"})
            EXPECT_NE(std::string::npos, figures.find(label)) << label << " in:\n" << figures;
        // The fields are read again from the controls and looked for in the picture. This works
        // because no events are pumped after the screenshot, so the figures cannot move on in
        // between.
        for (int id : {StatsFrames, StatsSpeed})
            EXPECT_NE(std::string::npos, figures.find(Field(id))) << Field(id) << " in:\n" << figures;
    }

    // Row 1 is the long clip, so its "Done" marks the end of the queue. The window closes as a
    // separate step after that, hence the second wait.
    ASSERT_TRUE(PumpUntil([] { return TheFileList().CellText(1, ColumnState) == "Done"; }, 120000))
        << (g_messages.empty() ? "" : g_messages.front());
    EXPECT_TRUE(PumpUntil([] { return Stats().hwnd == nullptr; }, 10000)) << "closed at the end of the run";
}

}  // namespace
