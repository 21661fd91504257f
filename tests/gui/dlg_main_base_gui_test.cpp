// The main window base on the virtual display: the deferred refresh of its
// timer, the progress captions, the caption's length limit, the language menu
// and the check marks shown when a menu opens.
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/dlg_main.h"
#include "gui/gui_strings.h"
#include "gui/menu.h"
#include "gui/refresh_request.h"
#include "gui/startup.h"
#include "gui/window_route.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the real window in these tests: both overrides only record what the base class
// hands on, so a tick or a button press can be judged by the recorded levels and ids without
// running a refresh or a command.
class CCountingMain : public CDlgMain {
public:
    void Refresh(int32_t level) override { refreshes.push_back(level); }
    bool OnMenuCommand(int id) override {
        commands.push_back(id);
        return true;
    }
    std::vector<int32_t> refreshes;
    std::vector<int> commands;
};

class MainBaseGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        TheStartup().caption = "Velquarion";
        ASSERT_TRUE(main_.CreateMainWindow());
    }
    // The refresh request lives outside the window, so it is reset here; one left pending would
    // fire on the ticks of the next test.
    void TearDown() override {
        main_.Destroy();
        RequestGuiRefresh(0, 0);
        ShellTest::TearDown();
    }
    // The ticks after which the request fired, within `ticks` ticks.
    std::vector<int> FiringTicks(int32_t level, int32_t wait, int ticks) {
        // Clearing first means that after the call main_.refreshes holds just the levels of this
        // one request, which callers may check too.
        main_.refreshes.clear();
        RequestGuiRefresh(level, wait);
        std::vector<int> fired;
        for (int tick = 1; tick <= ticks; ++tick) {
            // Comparing the sizes notes the tick number, counted from 1; a tick with two refreshes
            // would still be listed once, so the caller checks the levels as well.
            size_t before = main_.refreshes.size();
            main_.OnTimer(main_.refreshTimer);
            if (main_.refreshes.size() > before) fired.push_back(tick);
        }
        return fired;
    }
    CCountingMain main_;
};

TEST_F(MainBaseGuiTest, ADeferredRefreshFiresAfterItsTicksOnceAndANegativeOneNever) {
    // Level 2 with a wait of 3 stays silent on ticks 1 and 2, fires on tick 3 and is used up:
    // ticks 4 to 6 add nothing and the level is back at 0.
    EXPECT_EQ(std::vector<int>{3}, FiringTicks(2, 3, 6));
    EXPECT_EQ(std::vector<int32_t>{2}, main_.refreshes);
    EXPECT_EQ(0, TheRefreshRequest().level);
    // A wait of 0 does not fire inside the request itself but on the next tick.
    EXPECT_EQ(std::vector<int>{1}, FiringTicks(1, 0, 4));
    EXPECT_EQ(std::vector<int>{}, FiringTicks(3, -1, 6));
}

TEST_F(MainBaseGuiTest, WithTwoWorkersEachTickRewritesOneRunningRowInTurn) {
    int fakeJob = 0;  // the tasks count as running; Ready tasks' jobs are never touched
    std::vector<Task*> tasks;
    for (const char* path : {"/media/a.mp4", "/media/idle.mp4", "/media/c.mp4"}) {
        tasks.push_back(AllocTask(path));
        AppendTask(tasks.back());
    }
    // Only the first and third tasks get a job, so the rotation has to step over the idle row
    // between them.
    tasks[0]->job = tasks[2]->job = reinterpret_cast<TranscodeJob*>(&fakeJob);
    AppHost().parallelWorkers = 2;
    // Setting up the list may leave calls in the trace; they are dropped so that only the rows
    // written by the ticks are compared.
    shell_test::Trace().calls.clear();
    // Two workers and two running rows: ticks 1 to 4 write a, c, a, c. The single tick with one
    // worker then writes a, and the one with no workers writes nothing, five rows in all.
    for (int tick = 0; tick < 4; ++tick) main_.OnTimer(main_.refreshTimer);
    AppHost().parallelWorkers = 1;
    main_.OnTimer(main_.refreshTimer);
    AppHost().parallelWorkers = 0;
    main_.OnTimer(main_.refreshTimer);
    // The jobs point at a local int, so they are taken away before it goes out of scope; the tasks
    // stay in the queue after this test body ends.
    tasks[0]->job = tasks[2]->job = nullptr;
    EXPECT_EQ((std::vector<std::string>{"row /media/a.mp4", "row /media/c.mp4", "row /media/a.mp4", "row /media/c.mp4",
                                        "row /media/a.mp4"}),
              shell_test::Trace().Calls())
        << "one worker: the first running task every tick; none: nothing";
}

TEST_F(MainBaseGuiTest, MainButtonsHandTheirCommandsOnOrActOnTheSelectedTask) {
    struct Case {
        int button;
        // The command ids the button must hand to OnMenuCommand; an empty list means the click is
        // still handled, with no command passed on.
        std::vector<int> commands;
    } cases[] = {{5, {40061}},    {1024, {40098}}, {1027, {40010}}, {1100, {40218}},
                 {1214, {40212}}, {1246, {40198}}, {1132, {40006}}, {4, {}}};
    // The popup menus come from a module that has none, so no menu waits for the user here.
    CResourceModule noMenus;
    const ModuleHandle module = main_.instance;
    // The replacement module is a local object, so the real one has to be put back before the test
    // ends. The checks in between are EXPECTs, which carry on after a failure and so still reach
    // that last line.
    main_.instance = &noMenus;
    for (const Case& c : cases) {
        main_.commands.clear();
        EXPECT_TRUE(main_.OnClicked(c.button, 0, nullptr)) << c.button;
        EXPECT_EQ(c.commands, main_.commands) << c.button;
    }

    // The service callbacks are lambdas without captures and can reach only static storage. The
    // list outlives a run of the test and is therefore cleared first.
    static std::vector<std::string> acted;
    acted.clear();
    CommandServices services{};
    services.openFolder = [](const char* folder) { acted.push_back(std::string("open ") + folder); };
    services.togglePreviewPause = [] { acted.push_back("preview pause"); };
    SetCommandServices(services);
    // With no output folder the button falls back on the source of the selected task, so both the
    // case without a task and the later one depend on this empty preference.
    SetPrefString("overall.task.destdir", "");
    main_.OnClicked(1031, 0, nullptr);  // nothing selected, no output folder: nothing opens
    static Task* selected;
    selected = AllocTask("/media/films/a.mp4");
    AppendTask(selected);
    TaskListHooks list{};
    list.currentTask = [] { return selected; };
    SetTaskListHooks(list);
    main_.OnClicked(1031, 0, nullptr);
    main_.OnClicked(1105, 0, nullptr);
    int fakeJob = 0;
    selected->job = reinterpret_cast<TranscodeJob*>(&fakeJob);  // never touched: the task only counts as running
    selected->state = TaskState::Stopping;
    main_.commands.clear();
    // The same button gave command 40006 in the table above, when no task was running. Now it
    // takes the menu path, and the empty module leaves nothing to choose.
    main_.OnClicked(1132, 0, nullptr);
    EXPECT_EQ(std::vector<int>{}, main_.commands) << "while a task runs the button offers its menu";
    selected->job = nullptr;
    SetCommandServices(CommandServices{});
    // Two entries from three clicks: the first click, made without a selection, opened nothing.
    EXPECT_EQ((std::vector<std::string>{"open /media/films", "preview pause"}), acted);
    main_.instance = module;
}

// The destination wins when it is set. Otherwise the folder is the source up to its last
// separator, slash or backslash, while a web address is kept whole; without either the result is
// empty.
TEST_F(MainBaseGuiTest, TheFolderToOpen) {
    Task task;
    struct Case {
        const char* destination;
        const char* source;  // null: no selected task
        const char* folder;
    } cases[] = {{"/out", "/media/a.mp4", "/out"},          {"", "/media/films/a.mp4", "/media/films"},
                 {"", "C:\\films\\a.mp4", "C:\\films"},   {"", "http://example.org/a", "http://example.org/a"},
                 {"", nullptr, ""}};
    for (const Case& c : cases) {
        SetString(&task.source, c.source);
        EXPECT_EQ(c.folder, FolderToOpen(c.destination, c.source ? &task : nullptr)) << (c.source ? c.source : "none");
    }
}

TEST_F(MainBaseGuiTest, ProgressCaptions) {
    char npass[128], onePass[128], test[128], audio[128];
    // The expected texts come from the same string table as the captions, so the test holds for
    // whatever wording is loaded. 12.5 and 50 are exact in binary, so float and double print
    // alike.
    std::snprintf(npass, sizeof npass, GuiText("progress_npass"), 50.0, 2, 2);
    std::snprintf(onePass, sizeof onePass, GuiText("progress_1pass"), 12.5, 1, 1);
    std::snprintf(test, sizeof test, GuiText("progress_test"), 12.5);
    std::snprintf(audio, sizeof audio, GuiText("progress_audio"), 12.5);
    Task task;
    task.progress = 12.5f;
    task.pass = 1;
    task.passes = 1;
    // With the last argument true the caption is the bare pair of task and overall progress,
    // whatever the pass or phase.
    EXPECT_EQ("12.5% / 40.0%", ProgressCaption(task, 40.0f, true));
    EXPECT_EQ(onePass, ProgressCaption(task, 40.0f, false));
    // The test phase takes precedence over the pass caption, although pass and passes are still 1
    // of 1. It is cleared again before the audio flag is tried.
    task.testPhase = 1;
    EXPECT_EQ(test, ProgressCaption(task, 40.0f, false));
    task.testPhase = 0;
    task.flags = TaskAudioOnlyJob;
    EXPECT_EQ(audio, ProgressCaption(task, 40.0f, false));
    task.flags = 0;
    task.progress = 50.0f;
    task.pass = 2;
    task.passes = 2;
    EXPECT_EQ(npass, ProgressCaption(task, 40.0f, false));
    task.progress = 0.0f;
    EXPECT_EQ("", ProgressCaption(task, 40.0f, false)) << "a task at 0 % leaves the caption alone";
}

TEST_F(MainBaseGuiTest, ALongCaptionIsCutTo127Characters) {
    // "Velquarion - " takes 13 characters, so of the 200 only 114 fit within 127. The cut falls on
    // the end and the program's name survives.
    main_.SetCaption(std::string(200, 'x').c_str());
    EXPECT_EQ(127u, main_.GetText().size());
    EXPECT_EQ("Velquarion - xxx", main_.GetText().substr(0, 16));
    // A null text gives the plain name, without the separator.
    main_.SetCaption(nullptr);
    EXPECT_EQ("Velquarion", main_.GetText());
}

TEST_F(MainBaseGuiTest, LanguageItemsAreNumberedFrom40501AndTheCurrentOneIsChecked) {
    // Each name between semicolons becomes one item, numbered on from 40501 in list order and
    // appended after the default item 40500.
    SetPrefString("overall.presets.languages", "Deutsch;Français");
    struct Case {
        int language;
        // Language 0 marks the default item and language n the item with id 40500 + n, so 2 marks
        // "Français" at 40502 and nothing else.
        std::vector<bool> checked;
    } cases[] = {{0, {true, false, false}}, {2, {false, false, true}}};
    for (const Case& c : cases) {
        SetPrefInt("overall.ui.language", c.language);
        Menu menu;
        menu.items.push_back(MenuItem{"menu_default", 40500, 0, nullptr});
        main_.BuildLanguageMenu(&menu);
        // An ASSERT, because the lines below index the items.
        ASSERT_EQ(3u, menu.items.size());
        EXPECT_EQ(40501, menu.items[1].id);
        EXPECT_EQ("Français", menu.items[2].text);
        EXPECT_EQ(40502, menu.items[2].id);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(c.checked[i], (menu.items[i].flags & MenuChecked) != 0) << c.language << " item " << i;
    }
}

TEST_F(MainBaseGuiTest, OpeningAMenuChecksTheCropModeAndTheActionAfterTheQueue) {
    auto menu = std::make_unique<Menu>();
    // Every item starts out checked, so the test also proves that opening the menu clears the
    // marks that no longer apply.
    for (int32_t id : {40262, 40263, 40264, 40265, 40284, 40283, 40279, 40280, 40281, 40282})
        menu->items.push_back(MenuItem{"item", id, MenuChecked, nullptr});
    SetWindowMenu(main_.hwnd, std::move(menu));
    SetPrefInt("videofilter.crop.mode", 2);
    ActionOnFinish = 2;
    main_.OnEnterMenuLoop();
    std::vector<int32_t> checked;
    for (const MenuItem& item : GetWindowMenu(main_.hwnd)->items)
        if (item.flags & MenuChecked) checked.push_back(item.id);
    // Crop mode 2 keeps 40264 and finish action 2 keeps 40279; the other eight items lose their
    // marks.
    EXPECT_EQ((std::vector<int32_t>{40264, 40279}), checked);
}

}  // namespace
