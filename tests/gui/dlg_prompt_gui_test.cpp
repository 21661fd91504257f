// The prompt dialog on the real dialog template 293 with the real texts of
// lang.xml: button sets, countdown, remembered choice, the error-code page,
// prompts from worker threads, and a look at the screen.
#include "gui/current_task.h"
#include "gui/dlg_prompt.h"
#include "gui/resource_ids.h"
#include "gui/web_links.h"
#include "gui/window_route.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/uiaction.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using gui_test::Later;
using gui_test::PumpUntil;

// Records every title the countdown shows.
class RecordingPrompt : public CDlgPrompt {
public:
    // The title is read on both sides of the base handler because that call may end the dialog and
    // leave no title to read. In that case the earlier title is recorded, so every tick adds one
    // entry.
    bool OnTimer(uintptr_t id) override {
        std::string before = GetText();
        bool handled = CDlgPrompt::OnTimer(id);
        titles.push_back(GetText().empty() ? before : GetText());
        return handled;
    }
    std::vector<std::string> titles;
};

// Sends the button's command to the window instead of calling a handler, so the answer takes the
// dialog's own message route. It also works for a button that is hidden, which the message kind
// relies on below.
void Press(CWindow& prompt, int id) { SendWindowMessage(prompt.hwnd, MsgCommand, MakeWParam(id, CodeClicked), 0); }

// The current task of these tests: none, or one with this error code.
std::atomic<int> g_taskError{-1};
// Stands in for the lookup of the current task. A negative value means there is none: it returns
// false and leaves *code untouched. 0 counts as a task without an error and returns true.
bool TestTaskError(int32_t* code) {
    if (g_taskError < 0) return false;
    *code = g_taskError;
    return true;
}

// Puts TestTaskError in place for each test and takes it out afterwards. The code goes back to -1
// as well, so an error set by one test does not make the link appear in the next.
class PromptTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentTaskErrorSource(TestTaskError); }
    void TearDown() override {
        g_taskError = -1;
        SetCurrentTaskErrorSource(nullptr);
    }
};

TEST_F(PromptTest, EachKindShowsItsButtonsAndDefaultTitle) {
    struct Case {
        int32_t kind;
        const char* title;
        const char* ok;
        bool cancelShown;
        const char* cancel;
    } cases[] = {{PromptMessage, "Message", "OK", false, ""},
                 {PromptConfirm, "Confirm", "OK", true, "Cancel"},
                 {PromptQuestion, "Question", "Yes", true, "No"}};
    for (const Case& c : cases) {
        CDlgPrompt prompt;
        prompt.kind = c.kind;
        prompt.text = "Overwrite the file?";
        Later later;
        // Show does not return until the prompt is answered, so the checks have to be scheduled
        // before it and run while it is open. The Press at the end is what lets Show return; the
        // lambda may use the locals by reference because they outlive that call.
        later.Run(150, [&] {
            EXPECT_EQ(c.title, prompt.GetText());
            EXPECT_EQ(c.ok, prompt.GetItemText(IdOk));
            EXPECT_EQ(c.cancelShown, prompt.GetItem(IdCancel)->IsShown());
            if (c.cancelShown) {
                EXPECT_EQ(c.cancel, prompt.GetItemText(IdCancel));
            }
            EXPECT_EQ("Overwrite the file?", prompt.GetItemText(PromptText));
            EXPECT_FALSE(prompt.GetItem(PromptPersistCheck)->IsShown());
            EXPECT_FALSE(prompt.GetItem(PromptErrorLink)->IsShown());
            if (!c.cancelShown) {
                // Compares the middle of the button with the middle of the client area. The
                // tolerance of 1 covers the two integer halvings.
                wxRect ok = prompt.GetItem(IdOk)->GetRect();
                EXPECT_NEAR(prompt.hwnd->GetClientSize().x / 2, ok.x + ok.width / 2, 1) << "OK is centred";
            }
            // The message kind hides its Cancel button, yet the command must still close the
            // prompt and answer 0.
            Press(prompt, IdCancel);
        });
        EXPECT_EQ(0, prompt.Show()) << c.kind;
        EXPECT_EQ(nullptr, prompt.hwnd);
    }
}

// A caption of its own replaces the default title "Question", and with no countdown set nothing is
// appended to it.
TEST_F(PromptTest, OkAnswersOneAndAnOwnCaptionStaysWithoutCountdown) {
    CDlgPrompt prompt;
    prompt.kind = PromptQuestion;
    prompt.caption = "Velquarion";
    Later later;
    later.Run(150, [&] {
        EXPECT_EQ("Velquarion", prompt.GetText());
        Press(prompt, IdOk);
    });
    EXPECT_EQ(1, prompt.Show());
}

TEST_F(PromptTest, CountdownShowsEverySecondAndEndsWithTheTimeoutResult) {
    RecordingPrompt prompt;
    prompt.kind = PromptQuestion;
    prompt.caption = "Overwrite";
    prompt.countdown = 2;
    // Neither 0 nor 1, the answers of the buttons, so a 7 can only come from the countdown running
    // out.
    prompt.timeoutResult = 7;
    EXPECT_EQ(7, prompt.Show());
    // A countdown of 2 gives three ticks, and the list must match exactly: a skipped, repeated or
    // extra title fails.
    EXPECT_EQ((std::vector<std::string>{"Overwrite - closing in 2 s", "Overwrite - closing in 1 s",
                                        "Overwrite - closing in 0 s"}),
              prompt.titles);
}

TEST_F(PromptTest, EscapeAndTheCloseBoxAnswerZero) {
    for (bool escape : {true, false}) {
        CDlgPrompt prompt;
        prompt.kind = PromptMessage;
        // No countdown is set, so this 9 must not be returned; it would reveal a close that is
        // handled like a timeout.
        prompt.timeoutResult = 9;
        Later later;
        later.Run(150, [&] {
            if (!escape) {
                prompt.hwnd->Close();
                return;
            }
            // The simulator sends a real key press to whichever window has the focus, so the
            // prompt needs it first, with a short pump for the focus change to arrive.
            prompt.GetItem(IdOk)->SetFocus();
            gui_test::PumpFor(50);
            wxUIActionSimulator().Char(WXK_ESCAPE);
        });
        EXPECT_EQ(0, prompt.Show()) << (escape ? "Escape" : "close box");
    }
}

// Two callbacks run during one Show: the first clicks the box, the second checks that the prompt
// is still open and then presses OK. The choice is read again after Show, because the object keeps
// it once the window is gone.
TEST_F(PromptTest, TheRememberBoxRecordsItsStateWithoutClosing) {
    CDlgPrompt prompt;
    prompt.kind = PromptQuestion;
    prompt.showPersistChoice = true;
    Later later;
    later.Run(200, [&] {
        WindowHandle box = prompt.GetItem(PromptPersistCheck);
        EXPECT_TRUE(box->IsShown());
        EXPECT_EQ("Remember my choice", prompt.GetItemText(PromptPersistCheck));
        gui_test::RealClick(box);
    });
    later.Run(900, [&] {
        EXPECT_NE(nullptr, prompt.hwnd) << "still open";
        // A loaded X server may take a while to deliver the click.
        EXPECT_TRUE(PumpUntil([&] { return prompt.persistChoice; }));
        Press(prompt, IdOk);
    });
    EXPECT_EQ(1, prompt.Show());
    EXPECT_TRUE(prompt.persistChoice);
}

TEST_F(PromptTest, TheErrorLinkShowsForKnownCodesAndOpensTheirPage) {
    struct Case {
        int error;  // -1: no current task
        // The link depends on the code and not just on there being a task. 0 is a task without an
        // error, and 18 and 19 sit on either side of the upper limit of the codes that have a
        // page.
        bool shown;
    } cases[] = {{-1, false}, {0, false}, {19, false}, {7, true}, {18, true}};
    for (const Case& c : cases) {
        g_taskError = c.error;
        CDlgPrompt prompt;
        prompt.kind = PromptMessage;
        Later later;
        later.Run(150, [&] {
            EXPECT_EQ(c.shown, prompt.GetItem(PromptErrorLink)->IsShown()) << c.error;
            if (c.shown) {
                EXPECT_EQ("Click here to learn what error " + std::to_string(c.error) + " means",
                          prompt.GetItemText(PromptErrorLink));
            }
            Press(prompt, IdCancel);
        });
        EXPECT_EQ(0, prompt.Show());
    }
    // The page address carries the code padded to three digits, so 7 becomes 007.
    EXPECT_EQ(GetSiteBase() + "errcode.html?code=007", ErrorCodePageUrl(7));
}

TEST_F(PromptTest, ClickingTheLinkHandsThePageToAStandInOpenerAndAnswersOne) {
    // A stand-in xdg-open first on PATH records its arguments: the real one
    // starts a browser, which refuses to run as root.
    TempDir dir;
    const std::string opened = dir.file("opened");
    // The script appends, one argument per line, so a second call would show up as a further line
    // rather than replace the first.
    ASSERT_TRUE(WriteFile(dir.file("xdg-open"), "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >> " + opened + "\n"));
    ASSERT_EQ(0, RunProgram({"chmod", "+x", dir.file("xdg-open")}).exitCode);
    // Copied into a string before PATH is changed, because the pointer from getenv need not stay
    // valid after setenv.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (dir.path() + ":" + path).c_str(), 1);

    for (bool taskStillCurrent : {true, false}) {
        g_taskError = 7;
        CDlgPrompt prompt;
        prompt.kind = PromptMessage;
        Later later;
        later.Run(150, [&] {
            // The task goes away between showing the link and clicking it. The prompt still
            // answers 1, but there is no longer a code to open a page for.
            if (!taskStillCurrent) g_taskError = -1;
            Press(prompt, PromptErrorLink);
        });
        EXPECT_EQ(1, prompt.Show());
    }
    const std::string page = GetSiteBase() + "errcode.html?code=007\n";
    // The whole file is compared with a single line, so a page opened for the vanished task as
    // well would make it differ. The wait is needed because the opener is a separate process that
    // writes in its own time.
    const bool recorded = PumpUntil([&] { return ReadFile(opened) == page; }, 10000);
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(recorded) << "the opener got: " << ReadFile(opened);
}

TEST_F(PromptTest, AWorkerThreadsPromptRunsWhileTheGuiThreadWaitsForIt) {
    CDlgPrompt prompt;
    prompt.kind = PromptConfirm;
    prompt.text = "Asked from a worker";
    prompt.countdown = 1;
    // Nobody presses a button here, so the 3 shows that the countdown ended the prompt although
    // Show was called on the worker.
    prompt.timeoutResult = 3;
    std::atomic<bool> finished{false};
    intptr_t answer = 0;
    std::thread worker([&] {
        // The answer is stored before the flag is raised, and it is read only after join, so the
        // plain variable needs no lock. WaitPumping keeps handling events meanwhile; going
        // straight to join would leave the prompt with no thread to run it.
        answer = prompt.Show();
        finished = true;
    });
    // The GUI thread waits for the worker; the worker waits for the GUI thread.
    EXPECT_TRUE(WaitPumping([&] { return finished.load(); }, 10000));
    worker.join();
    EXPECT_EQ(3, answer);
}

TEST_F(PromptTest, AShownPromptIsDrawnOnTheScreen) {
    VELQ_REQUIRE_TOOL("import");
    VELQ_REQUIRE_TOOL("convert");
    TempDir dir;
    const std::string shot = dir.file("prompt.png");
    CDlgPrompt prompt;
    prompt.kind = PromptQuestion;
    prompt.text = "The output file exists. Overwrite it?";
    std::string colours;
    Later later;
    later.Run(600, [&] {
        wxRect r = prompt.hwnd->GetScreenRect();
        // Builds ImageMagick's WIDTHxHEIGHT+X+Y form from the prompt's place on the screen,
        // because the shot is taken of the whole display and cut down to the prompt.
        std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                           std::to_string(r.y);
        EXPECT_EQ(0, RunProgram({"import", "-window", "root", "-crop", crop, "+repage", shot}).exitCode);
        // The %k format gives the number of different colours. If the program fails and prints
        // nothing, atoi turns that into 0 and the check at the end fails.
        colours = RunProgram({"convert", shot, "-format", "%k", "info:"}).output;
        Press(prompt, IdOk);
    });
    EXPECT_EQ(1, prompt.Show());
    // A blank window is one colour; buttons, text and the icon give many.
    EXPECT_GT(std::atoi(colours.c_str()), 8) << colours;
}

}  // namespace
