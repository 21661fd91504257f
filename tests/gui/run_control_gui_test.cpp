// Run control with the real core, sources, encoders and multiplexers: a start
// while a run is going is refused, "stop" ends the workers and leaves the
// unfinished tasks Ready, an empty or finished queue, and the shutdown prompt
// after the run with fake systemctl/loginctl programs.
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/dlg_main.h"
#include "gui/dlg_prompt.h"
#include "gui/gui_strings.h"
#include "gui/message_loop.h"
#include "gui/run_control.h"
#include "gui/startup.h"
#include "gui/web_links.h"
#include "gui/window_route.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/fake_systemd.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/real_engine_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using gui_test::PumpUntil;

// The host callback of these runs: it keeps the messages, answers questions
// with `answerYes`, and holds a task's start while `holdStarts` is set.
struct Host {
    // Guards messages and the waiting on holdStarts, because the callback can block inside a run
    // while the test's own thread goes on.
    std::mutex mutex;
    std::condition_variable released;
    bool holdStarts = false;
    // Counts every TaskStarted event, held or not, and drops back to 0 only in SetUp. It is atomic
    // because the tests poll it without taking the mutex.
    std::atomic<int> startsHeld{0};
    int32_t answerYes = 1;
    std::vector<std::string> messages;
} g_host;

// Stands in for the shell as the engine's host. The return value matters for AskYesNo, where it is
// the user's answer; the other events return 0.
int32_t HostCallback(int32_t event, intptr_t first, intptr_t) {
    switch (static_cast<HostEvent>(event)) {
        case HostEvent::ErrorMessage:
        case HostEvent::InfoMessage: {
            std::lock_guard<std::mutex> lock(g_host.mutex);
            // A std::string must not be built from a null pointer, so a message without text is
            // kept as an empty string and still counts as a message.
            g_host.messages.emplace_back(HostText(first) ? HostText(first) : "");
            return 0;
        }
        case HostEvent::AskYesNo: return g_host.answerYes;
        case HostEvent::TaskStarted: {
            std::unique_lock<std::mutex> lock(g_host.mutex);
            ++g_host.startsHeld;
            // The wait gives up the mutex while it sleeps, so Messages() and further message
            // events can still take it. With holdStarts false it returns at once. The 30 seconds
            // keep a failed test from blocking the worker for good.
            g_host.released.wait_for(lock, std::chrono::seconds(30), [] { return !g_host.holdStarts; });
            return 0;
        }
        default: return 0;
    }
}

class RunControlGuiTest : public shell_test::ShellTest {
protected:
    // The order matters: the base class loads the preference definitions, InstallRealEngine loads
    // the defaults over them, and only then are the test's own values set, so that nothing
    // overwrites them. The output goes to a folder inside the temporary home.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(shell_test::InstallRealEngine());
        AppHost().callback = HostCallback;
        g_host.holdStarts = false;
        g_host.startsHeld = 0;
        g_host.answerYes = 1;
        g_host.messages.clear();
        out_ = home_.file("out");
        ASSERT_EQ(0, MakeDir(out_.c_str()));
        SetPrefString("overall.task.destdir", out_.c_str());
        SetPrefString("overall.task.tempdir", home_.file("").c_str());
        SetPrefInt("overall.ui.promptCountDown", 2);
        TheStartup().caption = BuildCaption("");
    }
    // The engine may be taken apart only when no worker uses it. So a held start is let go first,
    // since it could otherwise sleep for up to 30 seconds, then the run is stopped and collected,
    // and only then do the multiplexer table and the job mutex go. The quit message and the finish
    // action are cleared so that they don't reach the next test.
    void TearDown() override {
        ReleaseStarts();
        StopTask(nullptr);
        WaitTranscodeThreads(30000);
        DiscardQuitMessage();
        ActionOnFinish = 0;
        shell_test::RemoveRealEngine();
        AppHost().callback = nullptr;
        ShellTest::TearDown();
    }
    // The flag changes under the mutex so that a worker between its check and its sleep can't miss
    // the wake-up. The inner block ends the lock before notify_all, so the woken worker can take
    // the mutex right away.
    static void ReleaseStarts() {
        {
            std::lock_guard<std::mutex> lock(g_host.mutex);
            g_host.holdStarts = false;
        }
        g_host.released.notify_all();
    }
    // The queue keeps the task, and the returned pointer is only for looking at it or changing its
    // state. It must not be used after the queue is emptied.
    Task* Queue(const std::string& path) {
        Task* task = AllocTask(path.c_str());
        AppendTask(task);
        return task;
    }
    // Returns a copy, so a comparison doesn't read the list while a worker adds to it.
    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(g_host.mutex);
        return g_host.messages;
    }
    std::string out_;
};

TEST_F(RunControlGuiTest, AStartWhileARunGoesIsRefusedAndTheRunGoesOn) {
    Queue(home_.file("missing.mp4"));
    // Set before the start, so that the first task is sure to stop in the callback and the run
    // can't end before the second start is tried.
    g_host.holdStarts = true;
    ASSERT_EQ(0, StartTranscode());
    // Once the count is above 0 a worker sits inside the callback, so the run is certainly going
    // when StartTranscode is called again.
    ASSERT_TRUE(PumpUntil([] { return g_host.startsHeld > 0; }));
    EXPECT_EQ(-1, StartTranscode());
    EXPECT_EQ(std::vector<std::string>{"Previous transcoding session not completed"}, Messages());
    EXPECT_EQ(1, AppHost().runningWorkers.load()) << "the first run still goes";
    ReleaseStarts();
    // The wait gives 1 when it collected a finished run and -1 when there was none, which is why
    // the same call fails two lines further on.
    EXPECT_EQ(1, WaitTranscodeThreads(20000));
    EXPECT_EQ(0, AppHost().parallelWorkers);
    EXPECT_EQ(-1, WaitTranscodeThreads(0)) << "nothing left to collect";
}

// "transcode" and "start" are toggles: while a run goes they stop it as "stop" does.
TEST_F(RunControlGuiTest, StopEndsTheWorkersAndLeavesUnfinishedTasksReady) {
    for (const char* tool : {"ffmpeg", "x264", "mplayer", "mkvmerge"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    ClipSpec spec;
    spec.audio = true;
    spec.width = 320;
    spec.height = 240;
    spec.seconds = 30.0;
    std::string longClip = MakeClip(home_.path(), "long", spec);
    ASSERT_FALSE(longClip.empty());
    Task* running = Queue(longClip);
    Task* second = Queue(longClip);
    Task* third = Queue(longClip);
    // Held to 4x real time a task lasts over seven seconds, so the stop lands inside it.
    SetPrefFloat("overall.generic.encodingSpeed", 4.0f);
    CDlgMain main;
    ASSERT_TRUE(main.CreateMainWindow());
    SetMainWindow(&main);
    // The second round needs what the first must leave behind: all three tasks Ready and no job on
    // the first one. If a stop left a task in another state, the checks of the first round would
    // show it.
    for (const char* stop : {"stop", "start"}) {
        ASSERT_EQ(nullptr, running->job) << stop;
        ASSERT_EQ(0, StartTranscode()) << stop;
        // A job on the task shows that the worker has really taken it up; StartTranscode returning
        // 0 shows only that the run was started.
        ASSERT_TRUE(PumpUntil([&] { return running->job != nullptr; }, 30000));
        gui_test::PumpFor(1000);  // well inside the encoding
        // The checks follow without pumping messages, so the handler has to stop the run and wait
        // for the workers before this call returns.
        SendWindowMessage(main.hwnd, MsgApp, 0, HostArg(stop));
        EXPECT_EQ(0, AppHost().parallelWorkers) << stop << ": the workers ended within the stop's wait";
        EXPECT_EQ(0, AppHost().runningWorkers.load()) << stop;
        for (Task* task : {running, second, third}) EXPECT_EQ(TaskState::Ready, task->state) << stop;
        EXPECT_EQ(0, AppHost().stats.outputFiles) << stop;
    }
    // The window object lives on this function's stack, so the global pointer to it has to be
    // cleared before the function ends.
    main.Destroy();
    SetMainWindow(nullptr);
}

// Covers two reasons for having nothing to run: an empty queue gives NO_FILE, while a queue of
// finished tasks first asks whether to run them again and gives NO_ITEM when the answer is no.
TEST_F(RunControlGuiTest, NothingToDoIsReportedAndAFinishedQueueRunsAgainOnYes) {
    EXPECT_EQ(-1, StartTranscode());
    EXPECT_EQ(std::vector<std::string>{GuiText("NO_FILE")}, Messages());

    Task* done = Queue(home_.file("done.mp4"));
    done->state = TaskState::Done;
    g_host.messages.clear();
    g_host.answerYes = 0;
    EXPECT_EQ(-1, StartTranscode());
    EXPECT_EQ(std::vector<std::string>{GuiText("NO_ITEM")}, Messages());
    EXPECT_EQ(TaskState::Done, done->state);

    // With yes the same Done task is reset and started. Its file doesn't exist, so ending in Error
    // proves that it ran, as an untouched task would still be Done.
    g_host.answerYes = 1;
    EXPECT_EQ(0, StartTranscode());
    EXPECT_EQ(1, AppHost().parallelWorkers);
    EXPECT_EQ(1, WaitTranscodeThreads(20000));
    EXPECT_EQ(TaskState::Error, done->state) << "reset to Ready and run again (its source is missing)";
}

TEST_F(RunControlGuiTest, AMissingOutputFolderIsCreatedWhenAskedElseTheChooserDecides) {
    Queue(home_.file("missing.mp4"));
    std::string absent = home_.file("absent");
    SetPrefString("overall.task.destdir", absent.c_str());
    SetPrefInt("overall.automation.autoCreateDir", 0);
    // Returning 0 plays a user who cancels the chooser. The hook stays in place for the second
    // start, so that start can succeed only by creating the folder.
    SetBrowseForPathHook([](const char*, std::string&) { return 0; });
    EXPECT_EQ(-1, StartTranscode()) << "the chooser was cancelled";
    EXPECT_EQ(std::vector<std::string>{GuiText("CHANGE_DEST_DIR")}, Messages());
    SetPrefInt("overall.automation.autoCreateDir", 1);
    EXPECT_EQ(0, StartTranscode());
    EXPECT_EQ(1, WaitTranscodeThreads(20000));
    SetBrowseForPathHook(nullptr);
}

TEST_F(RunControlGuiTest, ABenchmarkRunInTheSimpleModeOpensItsResultPageAndReturnsToTheNormalMode) {
    EXPECT_EQ(0, StartBenchmark()) << "an empty list";
    EXPECT_EQ(std::vector<std::string>{GuiText("NO_FILE")}, Messages());
    // Static, so that the lambda below can write to it without a capture.
    static std::string opened;
    CommandServices services{};
    services.openBrowserWindow = [](const char* url, const char* title, int width, int height) {
        opened = std::string(title) + " " + std::to_string(width) + "x" + std::to_string(height) + " " + url;
    };
    SetCommandServices(services);
    const std::string site = GetSiteBase();
    SetSiteBase("http://site.example/");
    AppHost().httpPort = 8123;
    TheStartup().uiMode = 0;
    Task* done = Queue(home_.file("missing.mp4"));
    // A plain start would ask before running a Done task again. The benchmark must not ask, so the
    // only message expected is the one about the switch.
    done->state = TaskState::Done;
    g_host.messages.clear();
    EXPECT_EQ(0, StartBenchmark());
    EXPECT_EQ(std::vector<std::string>{GuiText("switch_benchmark")}, Messages()) << "every task runs again, unasked";
    EXPECT_EQ(1, WaitTranscodeThreads(20000));
    EXPECT_EQ("Benchmark 1000x700 http://site.example/wizard/benchmark/result.html?p=8123", opened);
    EXPECT_EQ(0, AppHost().taskMode);
    EXPECT_EQ(0, GetPrefInt("overall.task.mode"));
    // Services, site base and port are global to the process, so they are put back for the tests
    // that follow.
    SetCommandServices(CommandServices{});
    SetSiteBase(site);
    AppHost().httpPort = 0;
}

// The shutdown prompt's countdown (1 s here) runs out unanswered after runs that succeed.
TEST_F(RunControlGuiTest, WithFakeSystemdToolsAnUnansweredShutdownPromptActsOnlyForTheRunTheUserChoseItFor) {
    for (const char* tool : {"ffmpeg", "x264", "mplayer", "mkvmerge"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
    FakeSystemdTools tools;
    ClipSpec spec;
    spec.seconds = 0.5;
    Queue(MakeClip(home_.path(), "short", spec));
    // The second run encodes the same task to the same place, where the first run's output already
    // lies.
    SetPrefInt("overall.task.overwrite", 1);
    // This number is one above the type DoPowerAction takes: 1 leads to "systemctl poweroff",
    // which DoPowerAction runs for type 0, and 0 means that nothing was chosen.
    ChooseActionOnFinish(1);
    ASSERT_EQ(0, StartTranscode());
    EXPECT_EQ(1, WaitTranscodeThreads(20000));
    ASSERT_EQ(TaskState::Done, GetTask(0)->state);
    EXPECT_EQ("systemctl poweroff\n", tools.calls());
    EXPECT_TRUE(quitAfterRun.load()) << "the program ends after the power action";

    // The next run was not chosen for: the countdown answers Cancel.
    tools.clear();
    // The first run left this flag true, so without the reset the last check would see the old
    // value. The task is set to Ready for a like reason: a Done task would not simply run again.
    quitAfterRun = false;
    GetTask(0)->state = TaskState::Ready;
    ASSERT_EQ(0, StartTranscode());
    EXPECT_EQ(1, WaitTranscodeThreads(20000));
    EXPECT_EQ("", tools.calls());
    EXPECT_FALSE(quitAfterRun.load());
}

}  // namespace
