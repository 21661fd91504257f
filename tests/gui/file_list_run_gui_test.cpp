// A real queue run seen in the task list: the state cell shows the progress
// rising, then "Done", and the speed cell the task's speed; in the main
// window both bars rise, the start button shows the stop picture, and the
// tree then tells the benchmark figures and describes the output.
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/job/muxer_table.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main.h"
#include "gui/file_list.h"
#include "gui/file_list_cells.h"
#include "gui/gui_helpers.h"
#include "gui/resource_ids.h"
#include "gui/notify_gui.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/treectrl.h>

#include <set>

namespace {

using gui_test::PumpUntil;

// Each test runs one real transcode of a generated 20-second clip and samples the window while it
// goes. The fixture prepares the engine and preferences; the test then makes the clip, opens the
// window, queues the clip and starts the run. A lambda given to PumpUntil records what the widgets
// show until the state cell reads "Done", because the values in between are gone afterwards. The
// messages kept in this list supply the failure text when that wait fails.
std::vector<std::string> g_messages;

// The program's own event handler, with the messages kept instead of shown.
int32_t KeepMessages(int32_t event, intptr_t first, intptr_t second) {
    // Both message kinds end here with 0; any other event goes on to NotifyGui with its arguments
    // and result unchanged.
    if (event == static_cast<int32_t>(HostEvent::ErrorMessage) || event == static_cast<int32_t>(HostEvent::InfoMessage)) {
        // A null text is kept as an empty entry, since a std::string must not be built from a null
        // pointer.
        g_messages.emplace_back(HostText(first) ? HostText(first) : "");
        return 0;
    }
    return NotifyGui(event, first, second);
}

class FileListRunGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A fatal assertion inside the helper only leaves the helper; the wrapper makes SetUp stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        // Held to 8x real time the tests' 20 s clip takes over two seconds: the
        // speed is measured once a task has run a second and the bars move at
        // the window's ticks, which an unheld run may not reach.
        SetPrefFloat("overall.generic.encodingSpeed", 8.0f);
        AppHost().callback = KeepMessages;
        // The list is global and outlives a test, so the messages of the test before are dropped.
        g_messages.clear();
        SetPrefInt("overall.ui.promptCountDown", 2);
        // The output gets a folder apart from the one the clip is made in, so the two files cannot
        // collide even under one name.
        std::string out = home_.file("out");
        ASSERT_EQ(0, MakeDir(out.c_str()));
        SetPrefString("overall.task.destdir", out.c_str());
        SetPrefString("overall.task.tempdir", home_.file("").c_str());
        TheStartup().caption = BuildCaption("");
        TheStartup().assumedAnswer = AssumeYes;
        InstallTaskList();
    }
    // Runs after a skip or a failed assertion too, so a transcode may still be going or may never
    // have started. The run is stopped and its threads waited for before the window, the engine
    // and the callback they may use are taken away.
    void TearDown() override {
        StopTask(nullptr);
        WaitTranscodeThreads(30000);
        main_.Destroy();
        SetMainWindow(nullptr);
        shell_test::RemoveRealEngine();
        AppHost().callback = nullptr;
        ShellTest::TearDown();
    }
    // Held by the fixture so that TearDown can destroy the window even when an assertion left the
    // test body early.
    CDlgMain main_;
};

TEST_F(FileListRunGuiTest, TheStateCellShowsRisingProgressThenDoneAndASpeed) {
    for (const char* tool : {"ffmpeg", "x264", "mplayer", "mkvmerge"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    ClipSpec spec;
    spec.audio = true;
    spec.width = 640;
    spec.height = 480;
    // At the 8x limit this takes at least 20 / 8 = 2.5 seconds, well past the first second that
    // the speed measurement needs.
    spec.seconds = 20.0;
    std::string clip = MakeClip(home_.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(main_.CreateMainWindow());
    SetMainWindow(&main_);
    main_.hwnd->Show();
    CFileList& list = TheFileList();
    // The queue's only file, hence row 0 in the cell reads below.
    ASSERT_NE(nullptr, list.AddFile(clip.c_str(), nullptr, 0, 0));
    ASSERT_EQ(0, StartTranscode());
    std::vector<double> seen;
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::string state = list.CellText(0, ColumnState);
            // The emptiness test must come first, as back() on an empty string is undefined. Texts
            // without a percent sign are passed over because std::stod throws when it finds no
            // number; "12.5%" gives 12.5, the parse ending at the sign.
            if (!state.empty() && state.back() == '%') {
                double percent = std::stod(state);
                // Only changes are kept: readings of 0, 0, 12, 12, 30 leave 0, 12, 30. A fall is a
                // change too, so it is recorded and fails the check after the loop.
                if (seen.empty() || seen.back() != percent) seen.push_back(percent);
            }
            return state == "Done";
        },
        120000))
        << (g_messages.empty() ? "" : g_messages.front());
    // Neighbouring entries differ, so two of them mean that the shown figure moved at least once.
    ASSERT_GE(seen.size(), 2u) << "the progress was shown while the task ran";
    for (size_t n = 1; n < seen.size(); ++n) EXPECT_GE(seen[n], seen[n - 1]) << "it only rises";
    std::string speed = list.CellText(0, ColumnSpeed);
    // Fatal, because back() and std::stod below both need a text that is not empty.
    ASSERT_FALSE(speed.empty());
    EXPECT_EQ('X', speed.back());
    EXPECT_GT(std::stod(speed), 0.0);
}

// The red of the stop picture: the start picture is green at its centre.
bool ShowsStopPicture(WindowHandle button) {
    // The cast gives null for a missing control or one of another kind, and both count as not
    // showing the picture.
    auto* picture = dynamic_cast<wxBitmapButton*>(button);
    if (!picture) return false;
    wxImage image = picture->GetBitmapLabel().ConvertToImage();
    // Both channels are needed: white would pass the red test alone, but its green of 255 rules it
    // out. IsOk comes first because pixels cannot be read from an invalid image.
    return image.IsOk() && image.GetRed(8, 8) > 150 && image.GetGreen(8, 8) < 100;
}

// Collects every item's text with an explicit stack instead of recursion. Children are pushed
// first to last and popped last to first, so a root with A and B gives root, B, A; callers may
// search the result but not rely on display order.
std::vector<std::string> TreeTexts(WindowHandle window) {
    std::vector<std::string> texts;
    auto* tree = dynamic_cast<wxTreeCtrl*>(window);
    if (!tree || !tree->GetRootItem().IsOk()) return texts;
    std::vector<wxTreeItemId> pending{tree->GetRootItem()};
    while (!pending.empty()) {
        wxTreeItemId at = pending.back();
        pending.pop_back();
        texts.emplace_back(tree->GetItemText(at).utf8_str());
        wxTreeItemIdValue cookie;
        // The cookie holds the position among one parent's children, so each parent gets its own.
        for (wxTreeItemId c = tree->GetFirstChild(at, cookie); c.IsOk(); c = tree->GetNextChild(at, cookie))
            pending.push_back(c);
    }
    return texts;
}

// With a start position of 0, rfind can match only at the beginning, so this is a prefix test that
// does not scan the rest of the text.
bool HasTextStarting(const std::vector<std::string>& texts, const std::string& start) {
    for (const std::string& text : texts)
        if (text.rfind(start, 0) == 0) return true;
    return false;
}

TEST_F(FileListRunGuiTest, TheBarsRiseTheStartButtonTurnsAndTheTreeTellsTheBenchmark) {
    for (const char* tool : {"ffmpeg", "x264", "mplayer", "mkvmerge"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    ClipSpec spec;
    spec.audio = true;
    spec.width = 640;
    spec.height = 480;
    spec.seconds = 20.0;
    std::string clip = MakeClip(home_.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(main_.CreateMainWindow());
    SetMainWindow(&main_);
    main_.hwnd->Show();
    ASSERT_NE(nullptr, TheFileList().AddFile(clip.c_str(), nullptr, 0, 0));
    // Checked before the start, so that a stop picture seen later must have come with the run.
    ASSERT_FALSE(ShowsStopPicture(main_.GetItem(MainStart)));
    ASSERT_EQ(0, StartTranscode());
    auto* taskBar = dynamic_cast<wxGauge*>(main_.GetItem(ControlTaskProgress));
    auto* overallBar = dynamic_cast<wxGauge*>(main_.GetItem(ControlOverallProgress));
    // Sets keep distinct positions: readings of 0, 0, 40, 100 count as three, however often the
    // lambda runs.
    std::set<int> taskValues, overallValues;
    bool stopPicture = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            taskValues.insert(taskBar->GetValue());
            overallValues.insert(overallBar->GetValue());
            // Once true it stays true, because the button may have turned back by the time the
            // loop ends.
            stopPicture = stopPicture || ShowsStopPicture(main_.GetItem(MainStart));
            return TheFileList().CellText(0, ColumnState) == "Done";
        },
        120000))
        << (g_messages.empty() ? "" : g_messages.front());
    EXPECT_GE(taskValues.size(), 3u) << "the task bar rose";
    EXPECT_GE(overallValues.size(), 3u) << "the overall bar rose";
    EXPECT_TRUE(stopPicture) << "the start button showed the stop picture while the run went";
    // Waited for separately, as the button need not have turned back at the moment the cell reads
    // "Done".
    ASSERT_TRUE(PumpUntil([&] { return !ShowsStopPicture(main_.GetItem(MainStart)); }, 10000));
    ASSERT_NE(nullptr, GetCurrentTask());
    main_.Refresh(2);
    const std::vector<std::string> texts = TreeTexts(main_.GetItem(SummaryTree));
    // All texts are joined so that a failed check prints the whole tree.
    std::string all;
    for (const std::string& text : texts) all += text + "\n";
    EXPECT_TRUE(HasTextStarting(texts, "Benchmark")) << all;
    EXPECT_TRUE(HasTextStarting(texts, "Time elapsed: ")) << all;
    EXPECT_TRUE(HasTextStarting(texts, "Encoding speed: ")) << all;
    EXPECT_TRUE(HasTextStarting(texts, "clip.mkv (transcoded)")) << "the output's summary: " << all;
    EXPECT_TRUE(HasTextStarting(texts, "clip.mkv")) << "the source's own summary: " << all;
}

}  // namespace
