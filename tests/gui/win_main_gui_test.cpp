// The GUI loop on the virtual display: the main window shown and drawn, the
// loop ended by "-exit", and a main window that cannot be made.
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_drop_box.h"
#include "gui/dlg_main.h"
#include "gui/message_loop.h"
#include "gui/startup.h"
#include "gui/window_route.h"
#include "kzcommon/file_utils.h"
#include "gui/win_main.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include <string>

namespace {

using gui_test::Later;

// Each test runs RunGuiLoop on its own thread, which blocks until the loop ends, so whatever a
// test does to the window is queued beforehand with a Later.
class GuiLoopTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        TheStartup().caption = BuildCaption("");
    }
    void TearDown() override {
        // The factory outlives the fixture; left in place it would make the next test build a
        // CBrokenMain or nothing.
        SetMainObjectFactory(nullptr);
        ShellTest::TearDown();
    }
};

// A main window whose window cannot be made.
class CBrokenMain : public CDlgMainBase {};

// The two factories fail at different points: MakeBroken hands over an object that never gets a
// window, MakeNothing gives no object at all, and the loop reports each with its own message.
std::unique_ptr<CDlgMainBase> MakeBroken(bool, const std::string&) { return std::make_unique<CBrokenMain>(); }
std::unique_ptr<CDlgMainBase> MakeNothing(bool, const std::string&) { return nullptr; }

// Ends the start-up error's message box once it is shown, keeping its text.
void AnswerErrorBox(Later& later, std::string& text) {
    // Nothing is answered if no modal box is up at 300 ms; the text then stays empty and the
    // caller's comparison fails.
    later.Run(300, [&text] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box && box->IsModal()) {
                text = box->GetMessage().utf8_string();
                box->EndModal(wxID_OK);
            }
    });
}

TEST_F(GuiLoopTest, AMainWindowThatCannotBeMadeEndsWithAFailure) {
    struct Case {
        MainObjectFactory factory;
        const char* message;
    } cases[] = {{MakeBroken, "Error creating the main window"}, {MakeNothing, "Error creating GUI instance."}};
    for (const Case& c : cases) {
        SetMainObjectFactory(c.factory);
        std::string shown;
        Later later;
        // Queued before RunGuiLoop, which would otherwise sit in the modal error box with nobody
        // to close it.
        AnswerErrorBox(later, shown);
        EXPECT_EQ(kExitFailed, RunGuiLoop({}));
        EXPECT_EQ(c.message, shown);
        // The GUI's pointer and the host's copy are kept apart, so both are checked; the second
        // case must also start without a window from the first.
        EXPECT_EQ(nullptr, MainWindow());
        EXPECT_EQ(nullptr, AppHost().mainWindow.load());
    }
}

// A null MainWindow() also answers "main window", because dynamic_cast of null is null; ask only
// while a window exists.
const char* KindOfMainWindow() { return dynamic_cast<CDlgDropBox*>(MainWindow()) ? "drop box" : "main window"; }

TEST_F(GuiLoopTest, ModeThreeBuildsTheDropBoxAndSwitchingTheInterfaceBuildsTheMainWindowAgain) {
    SetResourceLibrary(VELQ_SOURCE_DIR "/data/resources/");
    SetPrefInt("overall.ui.mode", 3);
    TheStartup().dropBoxName = VELQ_SOURCE_DIR "/data/dropbox/default.xml";
    std::vector<std::string> seen;
    std::string boxName;
    Later later;
    // MainWindow() is fetched anew in each callback, since command 40390 replaces the object. At
    // 1500 ms it is the drop box, at 3500 ms the main window, and one RunGuiLoop call spans both.
    later.Run(1500, [&] {
        seen.emplace_back(KindOfMainWindow());
        if (auto* box = dynamic_cast<CDlgDropBox*>(MainWindow())) boxName = box->name();
        MainWindow()->OnMenuCommand(40390);  // switch the interface
    });
    later.Run(3500, [&] {
        seen.emplace_back(KindOfMainWindow());
        MainWindow()->hwnd->Close();
    });
    EXPECT_EQ(0, RunGuiLoop({}));
    EXPECT_EQ((std::vector<std::string>{"drop box", "main window"}), seen);
    EXPECT_EQ("Velquarion Dropbox", boxName);
    EXPECT_EQ(1, GetPrefInt("overall.ui.mode"));
    EXPECT_STREQ("", GetPrefString("overall.ui.dropbox")) << "a switch forgets the definition";
    // The resource library is set for the whole process, so later tests need the program's own
    // folder back.
    SetResourceLibrary(GetAppPath() + "resources/");
}

TEST_F(GuiLoopTest, TheMainWindowIsShownAndDrawnAndExitEndsTheLoop) {
    std::string shot = home_.file("main.png");
    std::string caption;
    std::string state;
    Later later;
    later.Run(1500, [&] {
        CDlgMainBase* main = MainWindow();
        ASSERT_TRUE(main && main->hwnd && main->hwnd->IsShownOnScreen());
        caption = main->GetText();
        state = static_cast<wxStatusBar*>(main->statusBar)->GetStatusText(0).utf8_string();
        // The crop is width x height + left + top: a window of 800 by 600 at 10,20 gives
        // "800x600+10+20". The picture has to be taken before Close, while the window is still on
        // the screen.
        wxRect r = main->hwnd->GetScreenRect();
        std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                           std::to_string(r.y);
        EXPECT_EQ(0, RunProgram({"import", "-window", "root", "-crop", crop, "+repage", shot}).exitCode);
        main->hwnd->Close();
    });
    EXPECT_EQ(0, RunGuiLoop(SplitCommandLine("/media/clip.mp4")));
    EXPECT_EQ("Velquarion x64 2026 build 5306", caption);
    EXPECT_EQ("Ready", state);
    EXPECT_EQ(std::vector<std::string>{"/media/clip.mp4"}, shell_test::Trace().files);
    // The format %k makes identify print the number of unique colours, which is why the output can
    // be read as an integer.
    ProgramResult colours = RunProgram({"identify", "-format", "%k", shot});
    ASSERT_EQ(0, colours.exitCode);
    EXPECT_GT(std::stoi(colours.output), 4) << "the window is drawn, not blank";
}

TEST_F(GuiLoopTest, ExitWithNothingToRunEndsTheProgramAndAStartThatCannotRunIsAFailure) {
    for (const char* line : {"-exit", "-start -exit"}) {
        // Flags parsed from one line would carry over to the next, and the caption has to be given
        // again after the reset.
        ResetStartup();
        TheStartup().caption = "Velquarion";
        ParseCommandLine(line, 0);
        // The expected code follows the parsed flag: a run that was asked for but has no task
        // gives kExitRunFailed, while a plain exit gives 0. No Later closes a window here, so the
        // loop has to end by itself.
        int expected = TheStartup().startFlag ? kExitRunFailed : 0;
        EXPECT_EQ(expected, RunGuiLoop(SplitCommandLine(line))) << line;
        EXPECT_EQ(nullptr, MainWindow());
    }
}

TEST_F(GuiLoopTest, ClosingDuringARunAsksAndNoKeepsTheWindow) {
    Task* task = AllocTask("/media/running.mp4");
    AppendTask(task);
    int fakeJob = 0;
    task->job = reinterpret_cast<TranscodeJob*>(&fakeJob);  // the task counts as running; no job is touched
    task->state = TaskState::Encoding;
    std::vector<bool> stillOpen;
    Later later;
    // The close at 800 ms stays inside its question until the callback at 1300 ms cancels that
    // dialog. At 1800 ms the window must still be there.
    later.Run(800, [] { MainWindow()->hwnd->Close(); });
    later.Run(1300, [] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) SendWindowMessage(d, MsgCommand, MakeWParam(IdCancel, 0), 0);
    });
    later.Run(1800, [&] {
        stillOpen.push_back(MainWindow() && MainWindow()->hwnd);
        // With the job and the Encoding state taken back the task no longer counts as running, so
        // the second close goes through unasked and the loop can end. It also drops the pointer to
        // the local fakeJob.
        task->job = nullptr;
        task->state = TaskState::Ready;
        MainWindow()->hwnd->Close();
    });
    EXPECT_EQ(0, RunGuiLoop({}));
    EXPECT_EQ(std::vector<bool>{true}, stillOpen) << "answering no to EXIT_CONFIRM keeps the window";
}

}  // namespace
