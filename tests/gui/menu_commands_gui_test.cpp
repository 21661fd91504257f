// The menu commands on a real main window over a real queue: queue edits,
// removals refused while a task runs, queue and preset files (damaged ones
// too), saving while a task's preset is applied, languages, the action after
// the queue, the tray menu's show command, the web pages and drop-box
// definitions, the extension and wizard lists, and the MPlayer start on an
// awkward file name.
#include "gui/menu_commands.h"

#include "core/host/engine_host.h"
#include "core/host/extension_entry.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/job/encoder_factory.h"
#include "encoders/encoder_factory_install.h"
#include "gui/dlg_main.h"
#include "gui/command_services.h"
#include "gui/file_list.h"
#include "gui/file_list_cells.h"
#include "gui/gui_strings.h"
#include "gui/menu.h"
#include "gui/preset_switch.h"
#include "gui/menu_command_lists.h"
#include "gui/message_loop.h"
#include "gui/rss_feed.h"
#include "gui/resource_ids.h"
#include "gui/resources.h"
#include "gui/run_control.h"
#include "gui/web_links.h"
#include "gui/window_route.h"
#include "gui/startup_state.h"
#include "gui/data_path.h"
#include "kzcommon/file_utils.h"
#include "sources/scan_probes_install.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/media_fixtures.h"

#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/toplevel.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using gui_test::Later;
using gui_test::PumpFor;
using gui_test::PumpUntil;

// Filled by RecordingHost and emptied in SetUp, so a test sees the messages of its own commands.
std::vector<std::string> g_messages;

// Host callback for the fixture. It keeps the text of information and error events and answers 0
// to everything. HostText is checked for null first, because building a std::string from a null
// pointer is undefined.
int32_t RecordingHost(int32_t event, intptr_t first, intptr_t) {
    const auto kind = static_cast<HostEvent>(event);
    if ((kind == HostEvent::InfoMessage || kind == HostEvent::ErrorMessage) && HostText(first))
        g_messages.emplace_back(HostText(first));
    return 0;
}

// Stands for a running job: the queue and the list only look at whether a task has one.
TranscodeJob* FakeJob() {
    // A static gives a non-null address that stays the same across calls. It leads to an int, so
    // nothing may follow the pointer; tests use it just to make a task look busy, and TearDown
    // takes it off the tasks.
    static int job;
    return reinterpret_cast<TranscodeJob*>(&job);
}

// What the file dialog "returns". Leaving it empty makes ChooseTestFile report false, which is how
// a test cancels the dialog.
std::string g_chosenFile;
bool ChooseTestFile(WindowHandle, const FileChoice&, std::string& chosen) {
    chosen = g_chosenFile;
    return !chosen.empty();
}

// The caption and text of the message box shown meanwhile, which it answers.
struct BoxSeen {
    std::string caption, text;
};
// Must be called before the command that opens the box: that command sits in the box's modal loop
// until EndModal, so the answer has to be scheduled beforehand. The callback writes through a
// reference, so seen has to be alive when it runs. If no box is up by then, both texts stay empty
// and the caller's checks on them fail.
void AnswerBox(Later& later, BoxSeen& seen) {
    later.Run(300, [&seen] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box && box->IsModal()) {
                // Title and message are copied before EndModal, while the dialog is still there to
                // be asked. The test for IsModal passes over message dialogs that are not waiting
                // for an answer.
                seen.caption = box->GetTitle().utf8_string();
                seen.text = box->GetMessage().utf8_string();
                box->EndModal(wxID_OK);
            }
    });
}

// Gives each test a shown main window over a filled preference set, an empty message log and a
// scripted file dialog. Much of this is global state (host callback, file chooser, action after
// the queue, main window pointer), so whatever a test changes beyond what TearDown resets it has
// to put back itself.
class MenuCommandsGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        AppHost().callback = RecordingHost;
        InstallScanProbes();
        InstallTaskList();
        g_messages.clear();
        g_chosenFile.clear();
        SetFileChooser(ChooseTestFile);
        // Set before the window is created. The drop-box test below leaves 3 here and returns to 1
        // before it builds a main window again.
        SetPrefInt("overall.ui.mode", 1);
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        main_.hwnd->Show();
    }
    void TearDown() override {
        // Fake jobs come off the tasks before the window and the task table are taken down, so no
        // teardown step can meet a pointer that leads to no job. The loop runs over a copy of the
        // snapshot's vector.
        for (Task* task : std::vector<Task*>(QueueSnapshot().tasks())) task->job = nullptr;
        AppHost().runningWorkers = 0;
        ChooseActionOnFinish(0);
        quitAfterRun = false;
        main_.Destroy();
        SetMainWindow(nullptr);
        ResetTaskTable(TheEngineState());
        AppHost().callback = nullptr;
        SetEngineHost(nullptr);
        SetFileChooser(nullptr);
        ShellTest::TearDown();
    }
    static CFileList& List() { return TheFileList(); }
    // Three tiny real clips queued in order a, b, c; false without ffmpeg.
    bool QueueClips() {
        ClipSpec spec;
        spec.seconds = 0.5;
        for (const char* name : {"a", "b", "c"}) {
            const std::string clip = MakeClip(home_.path(), name, spec);
            if (clip.empty()) return false;
            List().AddFile(clip.c_str(), nullptr, 0, 0);
        }
        return List().RowCount() == 3;
    }
    // Reduces a queue to one letter per task: the character after the last slash, so
    // "/home/x/b.mkv" gives "b". Without a slash rfind gives npos, npos + 1 wraps to 0 and the
    // first character is taken. It works because the clips here have one-letter names.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (Task* task : std::vector<Task*>(QueueSnapshot().tasks())) {
            const std::string source = task->source.str();
            names.push_back(source.substr(source.rfind('/') + 1, 1));
        }
        return names;
    }
    static std::vector<int> States() {
        std::vector<int> states;
        for (Task* task : std::vector<Task*>(QueueSnapshot().tasks())) states.push_back(static_cast<int>(task->state));
        return states;
    }
    // Clears the selection row by row before selecting, so the given rows are the whole selection
    // whatever an earlier command left. An empty list clears it.
    static void Select(std::initializer_list<int> rows) {
        for (int row = 0; row < List().RowCount(); ++row) List().SelectRow(row, false);
        for (int row : rows) List().SelectRow(row, true);
    }
    // Passing 0 starts the walk and passing -1 continues it from the row found last; a negative
    // result ends it. Passing 0 again inside the loop would start over and not end.
    static std::vector<int> SelectedRows() {
        std::vector<int> rows;
        for (int row = List().NextSelectedRow(0); row >= 0; row = List().NextSelectedRow(-1)) rows.push_back(row);
        return rows;
    }
    CDlgMain main_;
};

TEST_F(MenuCommandsGuiTest, QueueCommandsEditOrderStatesGroupsAndSelection) {
    if (!QueueClips()) GTEST_SKIP() << "needs ffmpeg";
    const int Ready = 0, Done = 1;
    Select({2});
    // 40323 moves the selected row up by one: row 2 is c, which changes places with b. 40324 is
    // the move down, which takes c from row 1 back to row 2. At either end of the list a move is
    // still answered with true but changes nothing.
    EXPECT_TRUE(main_.OnMenuCommand(40323));
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), Names());
    Select({0});
    EXPECT_TRUE(main_.OnMenuCommand(40323)) << "row 0 stays";
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), Names());
    Select({1});
    EXPECT_TRUE(main_.OnMenuCommand(40324));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Names());
    Select({2});
    main_.OnMenuCommand(40324);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Names()) << "the last row stays";

    Select({0, 2});
    // 40152 marks the selected tasks done and 40154 makes the selected ones ready again.
    main_.OnMenuCommand(40152);
    EXPECT_EQ((std::vector<int>{Done, Ready, Done}), States());
    Select({2});
    main_.OnMenuCommand(40154);
    EXPECT_EQ((std::vector<int>{Done, Ready, Ready}), States());
    // Unlike 40154 this resets tasks outside the selection too: Select({2}) left row 0 unselected,
    // and its done state goes as well.
    main_.OnMenuCommand(40157);
    EXPECT_EQ((std::vector<int>{Ready, Ready, Ready}), States());

    Select({0, 1});
    main_.OnMenuCommand(40345);
    // The vector holds pointers to the tasks themselves, so the group numbers read below are
    // current even though the snapshot was taken once. Group 0 means ungrouped.
    std::vector<Task*> tasks = QueueSnapshot().tasks();
    EXPECT_NE(0, tasks[0]->group);
    EXPECT_EQ(tasks[0]->group, tasks[1]->group);
    EXPECT_EQ(0, tasks[2]->group);
    Select({0, 1});
    main_.OnMenuCommand(40346);
    EXPECT_EQ(0, tasks[0]->group);

    main_.OnMenuCommand(40319);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), SelectedRows());
    Select({1});
    // 40301 inverts the selection: with row 1 of three selected, rows 0 and 2 remain. 40319 above
    // selects all rows.
    main_.OnMenuCommand(40301);
    EXPECT_EQ((std::vector<int>{0, 2}), SelectedRows());
}

TEST_F(MenuCommandsGuiTest, RemovalsWaitUntilNoTaskRunsAndNoWorkerStarts) {
    if (!QueueClips()) GTEST_SKIP() << "needs ffmpeg";
    Select({0, 1});
    // Makes a and b done, so that 40163, which removes done tasks, has something to remove in the
    // refused cases as well as at the end.
    main_.OnMenuCommand(40152);
    std::vector<Task*> tasks = QueueSnapshot().tasks();
    struct Case {
        const char* busy;
        int id;
    } cases[] = {{"job", 40112}, {"job", 40163}, {"job", 40098}, {"worker", 40112}, {"worker", 40367}};
    for (const Case& c : cases) {
        // The busy task is c in row 2 while row 0 is selected, so a refusal shows that a job
        // anywhere in the queue blocks the removal, not just one on the selected row. The worker
        // case has no job on any task: a worker that is starting blocks by the count alone.
        if (std::string(c.busy) == "job") tasks[2]->job = FakeJob();
        else AppHost().runningWorkers = 1;
        Select({0});
        // A refused removal still counts as a handled command and answers true, so the unchanged
        // queue size is the real check.
        EXPECT_TRUE(main_.OnMenuCommand(c.id));
        EXPECT_EQ(3u, QueueSnapshot().tasks().size()) << c.id << " with a " << c.busy;
        // Both marks are taken off whichever was set, so the next case starts with one reason for
        // refusal and the removals after the loop with none.
        tasks[2]->job = nullptr;
        AppHost().runningWorkers = 0;
    }
    main_.OnMenuCommand(40163);
    EXPECT_EQ((std::vector<std::string>{"c"}), Names()) << "the done ones went";
    main_.OnMenuCommand(40112);
    EXPECT_EQ(0, List().RowCount());
    EXPECT_TRUE(QueueSnapshot().tasks().empty());
}

TEST_F(MenuCommandsGuiTest, IdsWithoutActionAnswerFalse) {
    // 40218 is the wizard button's command without wizards; no extension list, no feed wizards.
    for (int id : {40122, 40123, 40124, 40129, 40218, 40237, 40249, 40271, 40379, 40004, 40397, 12345, 40599, 40600,
                   60000})
        EXPECT_FALSE(main_.OnMenuCommand(id)) << id;
}

TEST_F(MenuCommandsGuiTest, ASavedQueueLoadsBackInOrderWithItsCheckBoxes) {
    if (!QueueClips()) GTEST_SKIP() << "needs ffmpeg";
    // One unchecked row between two checked ones: a load that gave all rows the same state, or
    // shifted the states by a row, would fail below.
    List().SetRowChecked(1, false);
    // Typed without an extension; the file appears as saved.xml, and that full name is what the
    // load needs.
    g_chosenFile = home_.file("saved");
    EXPECT_TRUE(main_.OnMenuCommand(40095));
    ASSERT_NE(0, FileExist(home_.file("saved.xml").c_str()));
    // Empties the queue first, so the three names found after loading can have come from the file
    // alone.
    main_.OnMenuCommand(40112);
    ASSERT_EQ(0, List().RowCount());
    g_chosenFile = home_.file("saved.xml");
    EXPECT_TRUE(main_.OnMenuCommand(40094));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Names());
    ASSERT_EQ(3, List().RowCount());
    EXPECT_TRUE(List().IsRowChecked(0));
    EXPECT_FALSE(List().IsRowChecked(1));
    EXPECT_TRUE(List().IsRowChecked(2));
}

TEST_F(MenuCommandsGuiTest, ACutOrForeignQueueFileQueuesOnlyItsCompleteItems) {
    if (!QueueClips()) GTEST_SKIP() << "needs ffmpeg";
    g_chosenFile = home_.file("saved.xml");
    ASSERT_TRUE(main_.OnMenuCommand(40095));
    const std::string saved = ReadFile(home_.file("saved.xml"));
    // Cutting at the position of "c.mkv" ends the text inside the third item, after two complete
    // ones. That is why the first case expects a and b while the others, which hold no complete
    // item of a queue file, expect an empty queue.
    const size_t third = saved.find("c.mkv");
    ASSERT_NE(std::string::npos, third);
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> queued;
    } cases[] = {
        {"cut inside the third item", saved.substr(0, third), {"a", "b"}},
        {"a preset file", "<VelquarionPrefs><node key=\"overall.video.bitrate\">800</node></VelquarionPrefs>", {}},
        {"a web page", "<html><body><item>a.mkv</item>", {}},
        {"random bytes", std::string("\x01\xff<\x80queue", 9), {}},
    };
    for (const auto& c : cases) {
        main_.OnMenuCommand(40112);
        ASSERT_EQ(0, List().RowCount());
        g_chosenFile = home_.file("damaged.xml");
        ASSERT_TRUE(WriteFile(g_chosenFile, c.text));
        // True means that the command was handled, not that something was loaded; the names and
        // the row count tell the outcome.
        EXPECT_TRUE(main_.OnMenuCommand(40094)) << c.what;
        EXPECT_EQ(c.queued, Names()) << c.what;
        EXPECT_EQ(static_cast<int>(c.queued.size()), List().RowCount()) << c.what;
        // All cases write to the same file name, so a ".bad" file beside it is removed before the
        // next one. If there is none, remove fails and the result is ignored.
        std::remove((g_chosenFile + ".bad").c_str());
    }
}

TEST_F(MenuCommandsGuiTest, AGroupOfTwoGetsTheNextNumberAndAMoveOnAChangedQueueOnlyRefills) {
    if (!QueueClips()) GTEST_SKIP() << "needs ffmpeg";
    std::vector<Task*> tasks = QueueSnapshot().tasks();
    // Written straight into the task, behind the list's back, hence the refill. With 3 as the
    // highest number in use, the next new group must be 4.
    tasks[0]->group = 3;
    List().Refill();
    Select({1, 2});
    EXPECT_TRUE(main_.OnMenuCommand(40345));
    EXPECT_EQ(3, tasks[0]->group);
    EXPECT_EQ(4, tasks[1]->group) << "two ungrouped tasks: the highest group plus one";
    EXPECT_EQ(4, tasks[2]->group);

    // Another thread queues a task the list does not show yet: the move is refused and the list refilled.
    ClipSpec spec;
    spec.seconds = 0.5;
    Task* late = AllocTask(MakeClip(home_.path(), "d", spec).c_str());
    ASSERT_NE(nullptr, late);
    // Inserted at index 3, behind c, without telling the list: the queue now has four tasks and
    // the list three rows. Moving by row number in that state could hit the wrong task, so the
    // command has to notice the difference first.
    ASSERT_EQ(0, InsertTask(late, 3));
    Select({2});
    EXPECT_TRUE(main_.OnMenuCommand(40323));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), Names()) << "nothing moved";
    EXPECT_EQ(4, List().RowCount()) << "the list shows the queue again";
    // The same selection and command as before the refill. Rows and queue agree now, so c in row 2
    // passes b.
    Select({2});
    EXPECT_TRUE(main_.OnMenuCommand(40323));
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b", "d"}), Names()) << "now it moves";
}

// A run switches the preferences to a task's preset as that task starts; the user saves meanwhile.
TEST_F(MenuCommandsGuiTest, SavingDuringARunWithATaskPresetWritesTheUsersSettings) {
    SetPrefString("overall.ui.dataDir", home_.path().c_str());
    SetPrefInt("overall.task.saveQueue", 0);
    // 1234 stands for the user's own setting and is saved before the task's preset puts 2000 over
    // it. The two numbers make it plain in the written text whose value was saved.
    SetPrefInt("overall.video.bitrate", 1234);
    ASSERT_EQ(0, SaveUserPrefs());
    ASSERT_TRUE(WriteFile(home_.file("task.xml"),
                          "<VelquarionPrefs><node key=\"overall.video.bitrate\">2000</node></VelquarionPrefs>"));
    const struct {
        int id;
        std::string written;
    } cases[] = {{40107, UserPrefsPath()}, {40075, home_.file("mine.xml")}};
    for (const auto& c : cases) {
        // Applied anew for each case, because the save puts the user's 1234 back in force, as the
        // last check of the loop shows. Without this the second case would save with no task
        // preset in place and prove nothing.
        ASSERT_EQ(0, ApplyTaskPreset(home_.file("task.xml")));
        ASSERT_EQ(2000, GetPrefInt("overall.video.bitrate")) << "the task's preset is applied";
        // Used by 40075, which asks for a name and adds ".xml". 40107 writes to the fixed path of
        // the user preferences.
        g_chosenFile = home_.file("mine");
        EXPECT_TRUE(main_.OnMenuCommand(c.id));
        const std::string text = ReadFile(c.written);
        EXPECT_NE(std::string::npos, text.find("1234")) << c.id << ": " << text;
        EXPECT_EQ(std::string::npos, text.find("2000")) << c.id << ": the task's value is not the user's";
        EXPECT_EQ(1234, GetPrefInt("overall.video.bitrate")) << c.id;
    }
}

TEST(MenuFileNames, XmlIsAddedOnlyWhenTheFileNameHasNoDot) {
    // The dot is looked for in the file name alone: in "/p/a.b/name" it belongs to the folder, so
    // ".xml" is added, while "name.preset" keeps the extension that was typed.
    const std::pair<const char*, const char*> cases[] = {
        {"/p/name", "/p/name.xml"}, {"/p/a.b/name", "/p/a.b/name.xml"}, {"/p/name.preset", "/p/name.preset"},
        {"name", "name.xml"},       {"/p/x.xml", "/p/x.xml"},
    };
    for (const auto& [typed, saved] : cases) EXPECT_EQ(saved, WithXmlExtension(typed)) << typed;
}

TEST_F(MenuCommandsGuiTest, PresetsSaveUnderXmlAndABadOneChangesNothing) {
    // The folder has a dot and the file name has none, which takes the extension rule through a
    // real save.
    ASSERT_EQ(0, mkdir(home_.file("a.b").c_str(), 0755));
    SetPrefInt("overall.video.bitrate", 1234);
    g_chosenFile = home_.file("a.b/name");
    EXPECT_TRUE(main_.OnMenuCommand(40075));
    const std::string saved = ReadFile(home_.file("a.b/name.xml"));
    EXPECT_NE(std::string::npos, saved.find("1234"));

    // The node itself is well formed and would set the bitrate to 2000; the wrong root element is
    // what makes the file unacceptable.
    ASSERT_TRUE(WriteFile(home_.file("bad.xml"), "<html><node key=\"overall.video.bitrate\">2000</node>"));
    // An unsaved change. A load that went back to defaults before it had checked the file would
    // lose this 352 even if it then refused the bad content.
    SetPrefInt("videofilter.scale.width", 352);
    g_chosenFile = home_.file("bad.xml");
    BoxSeen seen;
    {
        Later later;
        AnswerBox(later, seen);
        EXPECT_TRUE(main_.OnMenuCommand(40074));
    }
    EXPECT_FALSE(seen.text.empty()) << "the user is told";
    EXPECT_EQ(1234, GetPrefInt("overall.video.bitrate"));
    EXPECT_EQ(352, GetPrefInt("videofilter.scale.width")) << "nothing was reverted";

    g_chosenFile = home_.file("a.b/name.xml");
    // Changed away from the saved value, so that 1234 afterwards must have come from the file.
    SetPrefInt("overall.video.bitrate", 99);
    EXPECT_TRUE(main_.OnMenuCommand(40074));
    EXPECT_EQ(1234, GetPrefInt("overall.video.bitrate"));
}

TEST_F(MenuCommandsGuiTest, ALanguageIsStoredAndAnnouncedOnlyWhenItChanges) {
    SetPrefString("overall.presets.languages", "English;Deutsch;Français");
    SetPrefInt("overall.ui.language", 0);
    // Language ids count from 40500, so 40502 is index 2, the third of the three names. 40504
    // would be index 4, past the end, and is refused without touching the stored index.
    EXPECT_TRUE(main_.OnMenuCommand(40502));
    EXPECT_EQ(2, GetPrefInt("overall.ui.language"));
    EXPECT_EQ((std::vector<std::string>{GuiText("need_restart")}), g_messages);
    EXPECT_TRUE(main_.OnMenuCommand(40502));
    EXPECT_EQ(1u, g_messages.size()) << "the same language again";
    EXPECT_FALSE(main_.OnMenuCommand(40504)) << "past the list";
    EXPECT_EQ(2, GetPrefInt("overall.ui.language"));
}

// Searches the menu and its submenus in depth. An item without a submenu passes a null pointer
// down, which the first line answers with false. An unchecked item with the right id does not end
// the search.
bool IsChecked(const Menu* menu, int id) {
    if (!menu) return false;
    for (const MenuItem& item : menu->items)
        if ((item.id == id && (item.flags & MenuChecked)) || IsChecked(item.sub.get(), id)) return true;
    return false;
}

TEST_F(MenuCommandsGuiTest, TheActionItemsSetTheActionAndItsMark) {
    const struct {
        int id, action;
        bool quit;
    } cases[] = {{40283, 1, true}, {40279, 2, false}, {40280, 3, false}, {40281, 4, true}, {40282, 5, true}, {40284, 0, false}};
    // The cases run one after another on the same window, so each also has to undo the action, the
    // quit flag and the mark of the one before. The last, 40284, returns to action 0.
    for (const auto& c : cases) {
        EXPECT_TRUE(main_.OnMenuCommand(c.id));
        EXPECT_EQ(c.action, ActionOnFinish.load()) << c.id;
        EXPECT_EQ(c.quit, quitAfterRun.load()) << c.id;
        // The marks are brought up to date when a menu opens, so this call has to come before they
        // are read.
        main_.OnEnterMenuLoop();
        // Looks at all six items after each choice: the chosen one is marked and the other five
        // are not.
        for (const auto& other : cases)
            EXPECT_EQ(other.id == c.id, IsChecked(GetWindowMenu(main_.hwnd), other.id)) << c.id << " item " << other.id;
    }
}

TEST_F(MenuCommandsGuiTest, TheMenuBarIsTranslatedAndCarriesTheCommands) {
    std::unique_ptr<Menu> bar = LoadMenuResource(&ProgramModule(), MenuMain);
    ASSERT_NE(nullptr, bar);
    // Walks the menu tree with a list of menus still to visit instead of recursion. A submenu is
    // queued before the check for an empty text, so it is visited even when its own item has none.
    std::vector<const Menu*> pending = {bar.get()};
    int items = 0;
    while (!pending.empty()) {
        const Menu* menu = pending.back();
        pending.pop_back();
        for (const MenuItem& item : menu->items) {
            if (item.sub) pending.push_back(item.sub.get());
            if (item.text.empty()) continue;
            // The part after a tab is no part of the translation key: "name\tCtrl+N" is looked up
            // as "name". Without a tab find gives npos and substr keeps the whole text.
            const std::string key = item.text.substr(0, item.text.find('\t'));
            EXPECT_STRNE(key.c_str(), GuiText(key.c_str())) << "no translation for " << key;
            ++items;
        }
    }
    // The checks above run once per item and would all pass on a nearly empty menu; this makes
    // sure there was something to check.
    EXPECT_GT(items, 100);
    ASSERT_NE(nullptr, dynamic_cast<wxFrame*>(main_.hwnd));
    EXPECT_NE(nullptr, dynamic_cast<wxFrame*>(main_.hwnd)->GetMenuBar()) << "dialog 101 has its menu bar";
}

TEST_F(MenuCommandsGuiTest, TheTrayItemShowsAHiddenWindow) {
    main_.hwnd->Hide();
    EXPECT_TRUE(main_.OnMenuCommand(40308));
    EXPECT_TRUE(main_.hwnd->IsShown());
}

// The multiplexers are not installed in this test, so theirs is the version that cannot be told.
TEST_F(MenuCommandsGuiTest, TheRealX264VersionAndTheNameWhenNoVersionCanBeTold) {
    InstallEncoderFactory();
    // Each case first sets the preference that picks the tool and then asks for its version. The
    // last column is a fragment looked for in the box, since the full text for an installed
    // encoder differs between machines.
    const struct {
        int id;
        const char* key;
        int value;
        const char* caption;
        const char* tool;
    } cases[] = {{40137, "overall.video.encoder", 0, "Video encoder version", "x264"},
                 {40138, "overall.container.muxer", 1, "Information", "No version information for MKV."}};
    for (const auto& c : cases) {
        SetPrefInt(c.key, c.value);
        BoxSeen seen;
        {
            Later later;
            AnswerBox(later, seen);
            EXPECT_TRUE(main_.OnMenuCommand(c.id));
        }
        EXPECT_EQ(c.caption, seen.caption) << c.id;
        EXPECT_NE(std::string::npos, seen.text.find(c.tool)) << c.id << ": " << seen.text;
    }
    // The factory was installed for this test alone; it is emptied so that later tests start
    // without one.
    SetEncoderFactory({nullptr, nullptr});
}

struct Opened {
    std::string url, title;
    int width = 0, height = 0;
};
std::vector<Opened> g_opened;
std::vector<std::string> g_asked;
// The next answer of the replaced prompt. RecordBrowserAndPrompt does not reset it, so a test sets
// it before a command that asks.
std::string g_answer;

// Replaces two services and keeps the rest, by changing a copy of the current set. The
// replacements stay in force after the test body, so each caller ends by installing a default
// CommandServices.
void RecordBrowserAndPrompt() {
    g_opened.clear();
    g_asked.clear();
    CommandServices services = Services();
    services.openBrowserWindow = [](const char* url, const char* title, int width, int height) {
        g_opened.push_back({url, title, width, height});
    };
    services.askLine = [](WindowHandle, const char* caption, const char* prompt) {
        g_asked.push_back(std::string(caption) + " / " + prompt);
        return g_answer;
    };
    SetCommandServices(services);
}

// The server counts as running on this port, so no server is started for the pages.
TEST_F(MenuCommandsGuiTest, TheWebPagesOpenInTheBrowserWindowWithTheServersPort) {
    RecordBrowserAndPrompt();
    TheStartup().webServerRuns = true;
    AppHost().httpPort = 8123;
    TheStartup().languageSuffix = "_de";
    const std::string site = GetSiteBase();
    // The ".invalid" domain is reserved and does not resolve, so no real site is involved. The
    // previous base is kept above and put back at the end.
    SetSiteBase("https://site.invalid/");
    const struct {
        int id;
        const char* url;
        const char* title;
    } cases[] = {
        {40069, "http://localhost:8123/prefs/plugin.htm?type=dsp", "Winamp DSP Plugins"},
        {40289, "http://localhost:8123/sys/", "System Information"},
        {40340, "https://site.invalid/wizard_de/benchmark/result.html?p=8123", "benchmark"},
        {40298, "https://site.invalid/dropbox/builder/?kzport=8123", "Dropbox Builder"},
    };
    for (const auto& c : cases) {
        g_opened.clear();
        EXPECT_TRUE(main_.OnMenuCommand(c.id)) << c.id;
        ASSERT_EQ(1u, g_opened.size()) << c.id;
        EXPECT_EQ(c.url, g_opened[0].url) << c.id;
        EXPECT_EQ(c.title, g_opened[0].title) << c.id;
        EXPECT_EQ(800, g_opened[0].width);
        EXPECT_EQ(600, g_opened[0].height);
    }
    // An empty answer stands for a cancelled prompt. The command is still handled, and the log
    // shows that it asked once.
    g_answer = "";
    EXPECT_TRUE(main_.OnMenuCommand(40328));
    EXPECT_EQ((std::vector<std::string>{"Load Remote Extension / Enter the URL of the remote extension"}), g_asked);
    BoxSeen seen;
    {
        gui_test::Later later;
        AnswerBox(later, seen);
        EXPECT_TRUE(main_.OnMenuCommand(40223));
    }
    EXPECT_EQ(GuiText("no_xul_config"), seen.text) << "about:config has no counterpart: the user is told";
    AppHost().httpPort = 0;
    SetSiteBase(site);
    SetCommandServices(CommandServices{});
}

TEST_F(MenuCommandsGuiTest, ADropBoxDefinitionIsKeptForTheDropBoxThatReplacesTheWindow) {
    RecordBrowserAndPrompt();
    // 40386 takes the answer from the prompt and 40388 from the file dialog. Both sources are set
    // to the same text below, so the loop needs no branch.
    const struct {
        int id;
        const char* answer;
    } cases[] = {{40386, "https://site.invalid/box.xml"}, {40388, "/boxes/mine.xml"}};
    for (const auto& c : cases) {
        // The first case ends with the window closed, so the second has to create its own.
        if (!main_.hwnd) {
            ASSERT_TRUE(main_.CreateMainWindow());
            main_.hwnd->Show();
        }
        TheStartup().dropBoxName.clear();
        TheStartup().rebuild = false;
        g_answer = c.answer;
        g_chosenFile = c.answer;
        EXPECT_TRUE(main_.OnMenuCommand(c.id));
        // Lets pending events run before the result is read: the checks below expect the window to
        // be gone already.
        PumpFor(50);
        EXPECT_EQ(c.answer, TheStartup().dropBoxName) << c.id;
        EXPECT_EQ(3, GetPrefInt("overall.ui.mode"));
        EXPECT_TRUE(TheStartup().rebuild) << "start-up builds the drop box with it";
        EXPECT_EQ(nullptr, main_.hwnd) << "the window closed";
        // The closed window's quit message is dropped and the mode set back to 1 in both places
        // where it is kept, so the next round gets a main window again and its event pump is not
        // ended early.
        DiscardQuitMessage();
        SetPrefInt("overall.ui.mode", 1);
        TheStartup().uiMode = 1;
    }
    EXPECT_EQ((std::vector<std::string>{std::string(GuiText("menu_load_dropbox_url")) + " / Dropbox URL"}), g_asked);
    ASSERT_TRUE(main_.CreateMainWindow());
    main_.hwnd->Show();
    g_answer.clear();
    g_chosenFile.clear();
    TheStartup().dropBoxName.clear();
    TheStartup().rebuild = false;
    // Both answers are empty now. The window must stay and neither the name nor the rebuild flag
    // may be set.
    for (int id : {40386, 40388}) EXPECT_TRUE(main_.OnMenuCommand(id)) << "cancelled: nothing changes";
    EXPECT_TRUE(TheStartup().dropBoxName.empty());
    EXPECT_FALSE(TheStartup().rebuild);
    SetCommandServices(CommandServices{});
}

std::vector<std::string> g_plugins;

TEST_F(MenuCommandsGuiTest, TheExtensionWalkNumbersEveryEntryAcrossTheSixSubmenus) {
    RecordBrowserAndPrompt();
    g_plugins.clear();
    // Starts from the set that RecordBrowserAndPrompt has just installed, so the recording of
    // browser windows stays in place beside the new plug-in recorder.
    CommandServices services = Services();
    services.loadPlugin = [](const char* name, WindowHandle) { g_plugins.emplace_back(name); };
    SetCommandServices(services);
    TheStartup().webServerRuns = true;
    AppHost().httpPort = 8123;
    ExtensionEntry pda{.id = "organiser.7z", .name = "Organiser", .category = "pda", .plugin = "libpda.so"};
    // The list runs phone, then pda. Ids follow the list position, 40600 and 40601, while the
    // category picks the submenu, so pda lands in the fifth submenu with the second id.
    ExtensionEntry phone{.id = "phone_pack", .name = "Phone pack", .category = "phone", .plugin = "", .next = &pda};
    AppHost().extensions = &phone;
    // The menus are filled as the window opens, before their texts are translated.
    main_.Destroy();
    ASSERT_TRUE(main_.CreateMainWindow());
    Menu* features = GetWindowMenu(main_.hwnd)->GetSubMenu(2);
    ASSERT_NE(nullptr, features);
    Menu* extensions = features->GetSubMenu(0);
    ASSERT_NE(nullptr, extensions);
    std::vector<std::vector<int>> ids;
    for (size_t position = 0; position < 6; ++position) {
        ids.emplace_back();
        for (const MenuItem& item : extensions->GetSubMenu(position)->items) ids.back().push_back(item.id);
    }
    EXPECT_EQ((std::vector<std::vector<int>>{{40600}, {}, {}, {}, {40601}, {}}), ids)
        << "phone, pmp, game, home, pda, other: the pda entry is the list's second";
    EXPECT_EQ("Organiser", extensions->GetSubMenu(4)->items[0].text);

    EXPECT_TRUE(main_.OnMenuCommand(40600));
    ASSERT_EQ(1u, g_opened.size());
    EXPECT_EQ("http://localhost:8123/extensions/_include/loader.html?id=phone_pack", g_opened[0].url);
    EXPECT_EQ("Velquarion Wizard", g_opened[0].title);
    EXPECT_TRUE(main_.OnMenuCommand(40601));
    EXPECT_EQ((std::vector<std::string>{"libpda.so"}), g_plugins) << "a plug-in extension loads its plug-in";
    EXPECT_EQ(1u, g_opened.size());
    EXPECT_FALSE(main_.OnMenuCommand(40602)) << "past the list";
    // A folder name with query characters reaches the loader whole.
    phone.id = "my pack&co#1";
    EXPECT_TRUE(main_.OnMenuCommand(40600));
    ASSERT_EQ(2u, g_opened.size());
    EXPECT_EQ("http://localhost:8123/extensions/_include/loader.html?id=my%20pack%26co%231", g_opened[1].url);
    // The entries are local variables, so the global list must let go of them before the test
    // returns.
    AppHost().extensions = nullptr;
    AppHost().httpPort = 0;
    SetCommandServices(CommandServices{});
}

TEST_F(MenuCommandsGuiTest, TheFeedsWizardsOpenAsSetupWizardsWebAddressesOnly) {
    RecordBrowserAndPrompt();
    TheStartup().webServerRuns = true;
    AppHost().httpPort = 8123;
    // Four entries survive: "Start", the nameless one, "Later" and "Script"; the element called
    // other is dropped, as it is neither the first child nor a wizard. Ids count the separator and
    // the greyed item too, so "Script" at index 3 gets 60003.
    ASSERT_TRUE(TheFeed().Parse("<rss><wizards><first name=\"Start\" link=\"https://site.invalid/start.html\"/>"
                                "<other name=\"Skipped\" link=\"https://site.invalid/no\"/>"
                                "<wizard name=\"\"/><wizard name=\"Later\"/>"
                                "<wizard name=\"Script\" link=\"javascript:alert(1)\"/></wizards></rss>",
                                "test feed"));
    const std::vector<FeedWizard> wizards = TheFeed().CopyWizards();
    ASSERT_EQ(4u, wizards.size()) << "the first child whatever its name, then the wizards";
    std::unique_ptr<Menu> menu = BuildWizardMenu(wizards);
    const Menu* items = menu->GetSubMenu(0);
    ASSERT_NE(nullptr, items);
    ASSERT_EQ(4u, items->items.size());
    EXPECT_EQ(60000, items->items[0].id);
    EXPECT_NE(0, items->items[1].flags & MenuSeparator) << "no name: a separator";
    EXPECT_NE(0, items->items[2].flags & MenuGrayed) << "no link: greyed";
    EXPECT_EQ(60003, items->items[3].id);

    EXPECT_TRUE(main_.OnMenuCommand(60000));
    ASSERT_EQ(1u, g_opened.size());
    EXPECT_EQ("https://site.invalid/start.html?p=8123&b=5306", g_opened[0].url);
    // The command is handled and answers true, yet the count of opened windows stays at one.
    EXPECT_TRUE(main_.OnMenuCommand(60003));
    EXPECT_EQ(1u, g_opened.size()) << "a link that is no web address does not open";
    EXPECT_FALSE(main_.OnMenuCommand(60004)) << "past the list";
    TheFeed().Clear();
    EXPECT_TRUE(TheFeed().CopyWizards().empty());
    AppHost().httpPort = 0;
    SetCommandServices(CommandServices{});
}

// /proc keeps the arguments separated by zero bytes, so reading up to each zero gives them back
// whole, blanks and quotes included. If the process has ended, the file cannot be opened and the
// result is empty.
std::vector<std::string> CommandLineOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

// The mplayer process started with exactly that file as its one argument, or 0.
int PlayerOf(const std::string& file) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // /proc also holds entries that are no processes. Skipping names with a non-digit leaves
        // the numeric ones for stoi, which would throw on the others.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int pid = std::stoi(name);
        if (CommandLineOf(pid) == std::vector<std::string>{"mplayer", file}) return pid;
    }
    return 0;
}

TEST_F(MenuCommandsGuiTest, MplayerGetsASourceWithQuotesAndBlanksAsOneArgument) {
    ClipSpec spec;
    spec.seconds = 2;
    // An apostrophe, double quotes and a blank in one name: passed through a shell without proper
    // quoting, it would be split or altered, and PlayerOf, which compares the whole argument list,
    // would not find it.
    const std::string clip = MakeClip(home_.path(), "it's a \"clip\"", spec);
    if (clip.empty() || system("command -v mplayer >/dev/null") != 0) GTEST_SKIP() << "needs ffmpeg and mplayer";
    Task* task = List().AddFile(clip.c_str(), nullptr, 0, 0);
    ASSERT_NE(nullptr, task);
    Select({0});
    List().currentTask = task;
    EXPECT_TRUE(main_.OnMenuCommand(40181));
    int pid = 0;
    // The search is repeated while events are pumped, since the player needs time to start; the
    // lambda leaves the number it found in pid.
    PumpUntil([&] { return (pid = PlayerOf(clip)) > 0; }, 5000);
    // Has to stop the test before the kill below: with a pid of 0, kill would signal the test's
    // own process group.
    ASSERT_GT(pid, 0) << "an mplayer whose argument is the whole name";
    kill(pid, SIGKILL);
}

TEST_F(MenuCommandsGuiTest, WithoutQuorinvexBesideTheProgramItsCommandsSaySo) {
    const std::string source = home_.file("a.mkv"), output = home_.file("a.mp4");
    ASSERT_TRUE(WriteFile(source, "x"));
    ASSERT_TRUE(WriteFile(output, "y"));
    Task* task = List().AddFile(source.c_str(), nullptr, 0, 0);
    ASSERT_NE(nullptr, task);
    // The task gets a result file as well as a source, both present on disk, so the commands have
    // either file to work with. One byte of content is enough, as no media is read here.
    task->destFile = OwnedText(output.c_str());
    Select({0});
    List().currentTask = task;
    for (int command : {40354, 40357}) {
        Later later;
        BoxSeen seen;
        AnswerBox(later, seen);
        EXPECT_TRUE(main_.OnMenuCommand(command));
        EXPECT_EQ("Information", seen.caption) << command;
        EXPECT_EQ("This feature requires Quorinvex to be installed", seen.text) << command;
    }
}

}  // namespace
