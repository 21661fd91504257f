// The core event handler on the real prompt dialog: answers, assumed answers
// and countdowns, the log buffer, task start and end with presets, and
// questions from worker threads while the GUI thread waits.
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/tasks/task_queue.h"
#include "gui/gui_events.h"
#include "gui/notify_gui.h"
#include "gui/resource_ids.h"
#include "gui/window_route.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

using gui_test::Later;
using gui_test::PumpUntil;

// Calls NotifyGui with event codes as the core does and checks its answers, the prompts it opens,
// the log buffer, and what task events do to preferences and queue rows. A prompt holds up the
// thread that raised it, so a test arranges the answer with Later or a watching thread. Questions
// from worker threads need the GUI thread to keep handling events, or their prompts could be
// neither shown nor answered. TaskEventsTest adds a data folder with user settings and a preset,
// and compares the calls that reach the queue view with the shell's trace.
int32_t Notify(HostEvent event, intptr_t first = 0, intptr_t second = 0) {
    return NotifyGui(static_cast<int32_t>(event), first, second);
}

// The modal dialogs on the screen now.
std::vector<wxDialog*> OpenDialogs() {
    std::vector<wxDialog*> open;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsShown() && dialog->IsModal())
            open.push_back(dialog);
    return open;
}

struct SeenPrompt {
    std::string title;
    std::string text;
};

SeenPrompt Look(wxDialog* dialog) {
    // A dialog without this control gives an empty text; its title is still returned.
    wxWindow* text = dialog->FindWindow(PromptText);
    return {dialog->GetTitle().utf8_string(), text ? text->GetLabel().utf8_string() : ""};
}

// Answers the one open prompt with its OK (Yes) or Cancel (No) button.
void Press(int id) {
    auto open = OpenDialogs();
    // Requiring exactly one open dialog keeps an answer from going to the wrong prompt.
    ASSERT_EQ(1u, open.size());
    // A message box is ended directly, with Yes for IdOk and No for any other id. The other
    // prompts get the message of a clicked button, so their own handler decides the result.
    if (auto* box = dynamic_cast<wxGenericMessageDialog*>(open[0])) box->EndModal(id == IdOk ? wxID_YES : wxID_NO);
    else SendWindowMessage(open[0], MsgCommand, MakeWParam(id, CodeClicked), 0);
}

// Once the prompt is shown: what it shows, then OK.
void LookAndAnswer(Later& later, SeenPrompt& seen) {
    // Runs inside the prompt's own event loop, so seen must outlive the prompt. After 300 ms a
    // countdown still shows the value it started with.
    later.Run(300, [&seen] {
        auto open = OpenDialogs();
        ASSERT_EQ(1u, open.size());
        seen = Look(open[0]);
        Press(IdOk);
    });
}

// A NotifyGui call on a thread of its own, as a queue worker makes it.
class WorkerCall {
public:
    // Only the pointer is handed to the thread, so text must stay valid until the call is over.
    WorkerCall(HostEvent event, const char* text, intptr_t second = 0)
        : thread_([this, event, text, second] {
              answer = Notify(event, HostArg(text), second);
              // Set after answer, so whoever sees done as true also reads the final answer.
              done = true;
          }) {}
    ~WorkerCall() {
        // Pumps before joining: the worker may be waiting for a prompt that only this thread can
        // show, and a bare join would then block both.
        PumpUntil([this] { return done.load(); }, 20000);
        thread_.join();
    }
    bool Finished(int timeoutMs = 10000) {
        return PumpUntil([this] { return done.load(); }, timeoutMs);
    }
    std::atomic<bool> done{false};
    // No test expects -99 as an answer, so it marks a call that has not returned.
    std::atomic<int32_t> answer{-99};

private:
    // Declared last because members are initialised in declaration order: done and answer must
    // exist before the thread that writes them starts.
    std::thread thread_;
};

class NotifyGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetPrefInt("overall.ui.promptCountDown", 4);
        // The delay is shared state that changes how questions are answered, so it is reset both
        // before and after a test.
        AppHost().autoStartDelay = 0;
        ClearLogBuffer();
    }
    void TearDown() override {
        AppHost().autoStartDelay = 0;
        ShellTest::TearDown();
    }
};

TEST_F(NotifyGuiTest, CodesItDoesNotHandleAnswerOne) {
    for (int code : {0, 11, 26, 99, -3}) EXPECT_EQ(1, NotifyGui(code, 0, 0)) << code;
    // These events give 0 even with empty arguments, unlike the unhandled codes above with their
    // 1.
    for (HostEvent e : {HostEvent::ImageSequenceSelected, HostEvent::QueueChanged, HostEvent::StatusText,
                        HostEvent::RefreshRequest, HostEvent::TextCommand})
        EXPECT_EQ(0, Notify(e)) << static_cast<int>(e);
    Notify(HostEvent::RememberWindow, 0x1234);
    EXPECT_EQ(reinterpret_cast<void*>(0x1234), AppHost().mainWindow.load());
    // The number is no real window, so it is removed before anything could use it as one.
    AppHost().mainWindow = nullptr;
}

TEST_F(NotifyGuiTest, AssumedAnswersAnswerAtOnceAndDefaultAsks) {
    struct Case {
        int assumed;
        HostEvent event;
        int32_t answer;  // -1: the question is shown (and answered No)
    } cases[] = {
        {AssumeNo, HostEvent::AskYesNo, 0},        {AssumeNo, HostEvent::AskYesNoCancel, kAnswerNo},
        {AssumeYes, HostEvent::AskYesNo, 1},       {AssumeYes, HostEvent::AskYesNoCancel, kAnswerYes},
        {AssumeCancel, HostEvent::AskYesNoCancel, kAnswerCancel}, {AssumeYes, HostEvent::AskOkCancel, 1},
        {AssumeCancel, HostEvent::AskOkCancel, 0}, {AssumeDefault, HostEvent::AskYesNo, -1},
        {AssumeDefault, HostEvent::AskYesNoCancel, -1}, {AssumeNone, HostEvent::AskOkCancel, -1},
    };
    for (const Case& c : cases) {
        TheStartup().assumedAnswer = c.assumed;
        std::atomic<bool> shown{false};
        Later later;
        later.Run(400, [&] {
            // With an assumed answer there is no prompt at this point, and Press would fail on its
            // count of one.
            if (OpenDialogs().empty()) return;
            shown = true;
            Press(IdCancel);
        });
        int32_t answer = Notify(c.event, HostArg("Overwrite?"));
        // After an immediate answer the 400 ms callback is still outstanding. Pumping 500 ms lets
        // it run while the locals it refers to exist, and shows that no prompt turns up late.
        gui_test::PumpFor(500);
        EXPECT_EQ(c.answer < 0, shown.load()) << static_cast<int>(c.event) << " assumed " << c.assumed;
        // For a case marked -1 the Cancel button was pressed: the three-way question reports that
        // as kAnswerNo and the two-way ones as 0.
        EXPECT_EQ(c.answer < 0 ? (c.event == HostEvent::AskYesNoCancel ? kAnswerNo : 0) : c.answer, answer)
            << static_cast<int>(c.event) << " assumed " << c.assumed;
    }
}

TEST_F(NotifyGuiTest, AnAutomaticStartDelayAnswersYesWithoutAsking) {
    AppHost().autoStartDelay = 10;
    // No answer is arranged here: a prompt would have to run down its countdown, which gives 0 and
    // not 1.
    EXPECT_EQ(1, Notify(HostEvent::AskYesNo, HostArg("Overwrite?")));
    EXPECT_TRUE(OpenDialogs().empty());
}

// The countdown a prompt starts with, read from its title, then the prompt answered.
struct CountdownCase {
    HostEvent event;
    int action;
    bool quit;
    int32_t autoStart;
    const char* expected;  // the countdown part of the title; "" for none
};

TEST_F(NotifyGuiTest, CountdownsOfMessagesAndQuestions) {
    // The preference is 4 s. A finish action (1 and 3 here) or quitting after the run halves it to
    // 2 s, for messages as for questions. Without either, a question still counts the full 4 s,
    // whereas a message counts only with an automatic start set, here -1.
    const CountdownCase cases[] = {
        {HostEvent::InfoMessage, 0, false, 0, ""},
        {HostEvent::InfoMessage, 0, true, 0, "closing in 2 s"},
        {HostEvent::ErrorMessage, 1, false, 0, "closing in 2 s"},
        {HostEvent::ErrorMessage, 0, false, -1, "closing in 4 s"},
        {HostEvent::AskYesNo, 0, false, 0, "closing in 4 s"},
        {HostEvent::AskYesNo, 3, false, 0, "closing in 2 s"},
        {HostEvent::AskYesNo, 0, true, 0, "closing in 2 s"},
        {HostEvent::AskPersistChoice, 0, true, 0, "closing in 2 s"},
    };
    for (const CountdownCase& c : cases) {
        ActionOnFinish = c.action;
        quitAfterRun = c.quit;
        AppHost().autoStartDelay = c.autoStart;
        SeenPrompt seen;
        Later later;
        LookAndAnswer(later, seen);
        Notify(c.event, HostArg("Disk full"), c.event == HostEvent::AskYesNo ? 0 : HostArg("Velquarion"));
        EXPECT_EQ("Disk full", seen.text);
        bool counting = seen.title.find("closing in") != std::string::npos;
        // An empty expected text means that the title must show no countdown at all, so its
        // presence is compared before its wording.
        EXPECT_EQ(*c.expected != 0, counting) << seen.title;
        if (counting) {
            EXPECT_NE(std::string::npos, seen.title.find(c.expected)) << seen.title;
        }
    }
}

TEST_F(NotifyGuiTest, ACountdownThatRunsOutAnswersNo) {
    SetPrefInt("overall.ui.promptCountDown", 2);
    ActionOnFinish = 1;  // half: one second
    auto start = std::chrono::steady_clock::now();
    // Nothing is arranged to press a button in this test, so only the countdown can end these
    // calls.
    EXPECT_EQ(0, Notify(HostEvent::AskYesNo, HostArg("Replace?")));
    // The 900 ms allow for timers that fire a little before the full second.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(0, Notify(HostEvent::AskTimed, HostArg("Go on?"), 1));
    // Unanswered, the three-way box keeps the old file: "No".
    EXPECT_EQ(kAnswerNo, Notify(HostEvent::AskYesNoCancel, HostArg("Replace, keep or stop?")));
}

TEST_F(NotifyGuiTest, WhenTheProgramEndsAfterTheRunEveryBoxAnswersByItself) {
    // Even with no time-out set: a box nobody answers must not keep the program from ending.
    SetPrefInt("overall.ui.promptCountDown", 0);
    quitAfterRun = true;
    // With the preference at 0 there is no value to halve, so the handler has to supply a time-out
    // itself; without one these four calls would never return.
    EXPECT_EQ(0, Notify(HostEvent::InfoMessage, HostArg("Done")));
    EXPECT_EQ(0, Notify(HostEvent::AskYesNo, HostArg("Go on?")));
    EXPECT_EQ(0, Notify(HostEvent::AskOkCancel, HostArg("Go on?")));
    EXPECT_EQ(kAnswerNo, Notify(HostEvent::AskYesNoCancel, HostArg("Replace, keep or stop?")));
}

TEST_F(NotifyGuiTest, TheRememberBoxAddsSixteen) {
    Later later;
    later.Run(300, [&] {
        auto open = OpenDialogs();
        ASSERT_EQ(1u, open.size());
        wxWindow* box = open[0]->FindWindow(PromptPersistCheck);
        ASSERT_TRUE(box && box->IsShown());
        gui_test::RealClick(box);
    });
    // OK comes in a later step of its own, so the click on the check box has been handled before
    // the prompt closes.
    later.Run(1200, [] { Press(IdOk); });
    // Yes gives 1 and the ticked box adds 0x10, so the answer is 17.
    EXPECT_EQ(1 + 0x10, Notify(HostEvent::AskPersistChoice, HostArg("Keep both?")));
}

TEST_F(NotifyGuiTest, TheLogBufferStaysBoundedWithEveryLineSeparated) {
    for (int i = 0; i < 2000; ++i) {
        // The 2000 lines hold about 97,000 characters without their separators, far more than the
        // buffer keeps, so old lines have to go.
        std::string line = "line " + std::to_string(i) + std::string(40, '.');
        Notify(HostEvent::LogLine, HostArg(line.c_str()));
    }
    std::string log = LogBufferText();
    // The 60 on top leave room for one more line: the longest has 9 + 40 = 49 characters plus its
    // line break.
    EXPECT_LE(log.size(), 16384u + 60u);
    EXPECT_NE(std::string::npos, log.find("line 1999")) << "the last line is kept";
    EXPECT_EQ(std::string::npos, log.find("line 1000.")) << "old lines are dropped";
    // Each line ends in dots and starts with "line", so this text would appear wherever a
    // separator was lost.
    EXPECT_EQ(std::string::npos, log.find("..line")) << "lines never run together";
    // Two line breaks in a row would be an empty line, the sign of a separator written twice.
    EXPECT_EQ(std::string::npos, log.find("\r\n\r\n"));
}

TEST_F(NotifyGuiTest, AWorkersQuestionIsAnsweredWhileTheGuiThreadWaitsForTheMutex) {
    // The worker holds the GUI mutex (as a task start does) and asks; the GUI
    // thread logs meanwhile and has to wait for the mutex: its wait must show
    // the worker's prompt, and the log line goes through once it is answered.
    std::atomic<bool> locked{false};
    std::atomic<int32_t> answer{-99};
    std::thread worker([&] {
        // The mutex is recursive, so the worker can ask its question while it already holds it.
        std::lock_guard<std::recursive_timed_mutex> hold(GuiMutex());
        locked = true;
        // Gives the GUI thread time to reach its own Notify call and start waiting before the
        // question comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = Notify(HostEvent::AskYesNo, HostArg("Overwrite the output?"));
    });
    ASSERT_TRUE(PumpUntil([&] { return locked.load(); }));
    Later later;
    // From here on nothing pumps events but the wait inside the next call, so this answer can only
    // be given from there.
    later.Run(500, [] { Press(IdOk); });
    Notify(HostEvent::LogLine, HostArg("written after the answer"));
    worker.join();
    EXPECT_EQ(1, answer);
    EXPECT_NE(std::string::npos, LogBufferText().find("written after the answer"));
}

TEST_F(NotifyGuiTest, TheGuiThreadLogsWhileAWorkersPromptIsOpen) {
    WorkerCall ask(HostEvent::AskYesNo, "Skip this file?");
    Later later;
    later.Run(300, [] {
        // Inside the worker's prompt, whose thread holds the GUI mutex.
        Notify(HostEvent::LogLine, HostArg("logged during the prompt"));
        Notify(HostEvent::ConsoleText, HostArg(""));
        // Pressed after the two calls above: if they waited for the mutex that the prompt's thread
        // holds, this line, which ends the prompt, would never be reached.
        Press(IdCancel);
    });
    ASSERT_TRUE(ask.Finished());
    EXPECT_EQ(0, ask.answer);
    EXPECT_NE(std::string::npos, LogBufferText().find("logged during the prompt"));
}

TEST_F(NotifyGuiTest, PromptsOfTwoWorkersComeOneAfterTheOther) {
    // The highest number of prompts seen open at one moment.
    std::atomic<size_t> most{0};
    std::atomic<int> answered{0};
    std::atomic<bool> stop{false};
    // Watches the screen and answers each prompt after a moment.
    std::thread watcher([&] {
        while (!stop) {
            // Windows may be touched only on the GUI thread, so the watcher posts its look there
            // instead of searching itself.
            PostToGui([&] {
                auto open = OpenDialogs();
                most = std::max(most.load(), open.size());
                if (open.size() == 1) {
                    Press(IdOk);
                    ++answered;
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    });
    {
        WorkerCall first(HostEvent::AskYesNo, "First?");
        WorkerCall second(HostEvent::AskYesNo, "Second?");
        ASSERT_TRUE(first.Finished());
        ASSERT_TRUE(second.Finished());
        EXPECT_EQ(1, first.answer);
        EXPECT_EQ(1, second.answer);
    }
    stop = true;
    watcher.join();
    // After the join nothing new is posted, but a closure may still be queued. It refers to the
    // locals of this test, so it has to run before they go.
    DrainGuiQueue();
    EXPECT_EQ(1u, most.load());
    EXPECT_EQ(2, answered.load());
}

TEST_F(NotifyGuiTest, AThreeWayQuestionFromAWorkerIsAnsweredOnTheGuiThread) {
    WorkerCall ask(HostEvent::AskYesNoCancel, "Replace, keep or stop?");
    Later later;
    later.Run(300, [] { Press(IdOk); });
    ASSERT_TRUE(ask.Finished());
    // Press ends the message box with wxID_YES, and the worker gets that back as kAnswerYes.
    EXPECT_EQ(kAnswerYes, ask.answer);
}

// --- task start and end ---

class TaskEventsTest : public NotifyGuiTest {
protected:
    void SetUp() override {
        NotifyGuiTest::SetUp();
        dataFolder_ = home_.path() + "/home/.config/velquarion/";
        std::filesystem::create_directories(dataFolder_ + "presets");
        // The user's own value, as prefs.xml holds it.
        ASSERT_TRUE(WriteFile(dataFolder_ + "prefs.xml",
                              "<VelquarionPrefs><node key=\"overall.ui.promptCountDown\">5</node></VelquarionPrefs>"));
        // The preset holds 9 under the key that is 5 in the user's file, so reading this one value
        // tells which settings are in force.
        ASSERT_TRUE(WriteFile(dataFolder_ + "presets/fast.xml",
                              "<VelquarionPrefs><node key=\"overall.ui.promptCountDown\">9</node></VelquarionPrefs>"));
        // Memory and file agree on 5, so the user's settings read the same whichever of them a
        // switch back uses.
        SetPrefInt("overall.ui.promptCountDown", 5);
    }
    // The preset is set before the task is appended, so the queue never holds a task that still
    // lacks it. An empty preset leaves the field as AllocTask made it.
    Task* Queue(const char* source, const std::string& preset = "") {
        Task* task = AllocTask(source);
        if (!preset.empty()) SetString(&task->preset, preset.c_str());
        AppendTask(task);
        return task;
    }
    std::string dataFolder_;
};

TEST_F(TaskEventsTest, ATaskWithAPresetRunsWithItAndTheUserSettingsComeBack) {
    Task* task = Queue("/media/a.mp4", dataFolder_ + "presets/fast.xml");
    EXPECT_EQ(0, Notify(HostEvent::TaskStarted, HostArg(task), 0));
    EXPECT_EQ(9, GetPrefInt("overall.ui.promptCountDown"));
    // The order counts too: the list is scrolled and the row selected before the task's own row is
    // rewritten.
    std::vector<std::string> started = {"scroll -12", "select 0", "row /media/a.mp4"};
    EXPECT_EQ(started, shell_test::Trace().Calls());
    EXPECT_TRUE(std::filesystem::exists(dataFolder_ + "queue.xml")) << "saved when a task starts";
    EXPECT_EQ(0, Notify(HostEvent::TaskFinished, HostArg(task), 0));
    // The end of the task takes the preset back, with no further call needed.
    EXPECT_EQ(5, GetPrefInt("overall.ui.promptCountDown"));
}

TEST_F(TaskEventsTest, AMissingPresetIsReportedAndTheTaskRunsWithTheUserSettings) {
    std::string missing = dataFolder_ + "presets/gone.xml";
    Task* task = Queue("/media/b.mp4", missing);
    SeenPrompt seen;
    Later later;
    // The failure is shown in a prompt within the TaskStarted call, so the answer is arranged
    // first.
    LookAndAnswer(later, seen);
    Notify(HostEvent::TaskStarted, HostArg(task), 0);
    EXPECT_EQ("Unable to load " + missing, seen.text);
    EXPECT_EQ(5, GetPrefInt("overall.ui.promptCountDown"));
}

TEST_F(TaskEventsTest, APresetDoesNotCarryOverToTheNextTaskOfAnotherWorker) {
    Task* first = Queue("/media/a.mp4", dataFolder_ + "presets/fast.xml");
    Task* second = Queue("/media/b.mp4");
    Notify(HostEvent::TaskStarted, HostArg(first), 0);
    // Makes sure that the preset is in force; without it the 5 below would prove nothing.
    ASSERT_EQ(9, GetPrefInt("overall.ui.promptCountDown"));
    // The first task has not finished, so it is this start that must undo its preset.
    Notify(HostEvent::TaskStarted, HostArg(second), 1);
    EXPECT_EQ(5, GetPrefInt("overall.ui.promptCountDown")) << "the second task is prepared with the user's settings";
}

TEST_F(TaskEventsTest, SwitchingBackWaitsUntilTheOtherWorkersJobIsPrepared) {
    Task* first = Queue("/media/a.mp4", dataFolder_ + "presets/fast.xml");
    Task* second = Queue("/media/b.mp4");
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<int> seenWhilePreparing{0};
    // Worker one holds the switch lock from its start until its job has read its settings.
    std::thread one([&] {
        // Taken before the start and held to the end of the thread, so the settings are read under
        // the same lock that covered the switch.
        std::lock_guard<std::recursive_timed_mutex> preparing(PrefSwitchMutex());
        Notify(HostEvent::TaskStarted, HostArg(first), 0);
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Read while the lock is still held. Had the second start switched back already, this
        // would give 5 and not 9.
        seenWhilePreparing = GetPrefInt("overall.ui.promptCountDown");
    });
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    // The cast only suits the constructor's parameter type; the handler is given the task's
    // address.
    WorkerCall two(HostEvent::TaskStarted, reinterpret_cast<const char*>(second), 1);
    // Long enough for the second start to come through if it did not wait for the lock.
    gui_test::PumpFor(300);
    EXPECT_FALSE(two.done) << "the second start waits for the first job's preparation";
    release = true;
    ASSERT_TRUE(two.Finished());
    one.join();
    EXPECT_EQ(9, seenWhilePreparing) << "the first job was prepared with its own preset";
    EXPECT_EQ(5, GetPrefInt("overall.ui.promptCountDown"));
}

TEST_F(TaskEventsTest, AStartWithoutTaskOnlyMovesTheRunningRow) {
    EXPECT_EQ(0, Notify(HostEvent::TaskStarted, 0, 4));
    EXPECT_EQ(4, runningRow.load());
    // Without a task no row is rewritten and nothing is scrolled; the row to select is the second
    // argument.
    EXPECT_EQ(std::vector<std::string>{"select 4"}, shell_test::Trace().Calls());
    EXPECT_EQ(0, Notify(HostEvent::TaskFinished, 0, 5));
    EXPECT_EQ(5, runningRow.load());
}

TEST_F(TaskEventsTest, AFinishedTaskRewritesTheRowsOfItsGroup) {
    Task* a = Queue("/media/1.mp4");
    Task* b = Queue("/media/2.mp4");
    Task* c = Queue("/media/3.mp4");
    Queue("/media/4.mp4");
    // Tasks 1 and 2 share group 2, so the end of task 1 rewrites both their rows, while task 3 in
    // group 3 and the ungrouped fourth are left alone.
    a->group = b->group = 2;
    c->group = 3;
    Notify(HostEvent::TaskFinished, HostArg(a), 3);
    std::vector<std::string> rows = {"scroll 12", "row /media/1.mp4", "row /media/2.mp4"};
    EXPECT_EQ(rows, shell_test::Trace().Calls());
}

TEST_F(TaskEventsTest, ARunStartSavesTheUsersSettings) {
    // The file still says 5, so the 6 found below can only have been written by the start of the
    // run.
    SetPrefInt("overall.ui.promptCountDown", 6);
    EXPECT_EQ(0, Notify(HostEvent::QueueRunStarting));
    EXPECT_NE(std::string::npos, ReadFile(dataFolder_ + "prefs.xml").find(">6<"));
    EXPECT_EQ(0, Notify(HostEvent::QueueRunFinished));
    // The trace covers both events: the start of the run left no call on the queue view, and its
    // end refilled it once.
    EXPECT_EQ(std::vector<std::string>{"refill"}, shell_test::Trace().Calls());
}

}  // namespace
