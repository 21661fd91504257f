// Text commands carried out by the main window on the virtual display: each
// verb's effect on the services it drives (recorded), its arguments and
// owners, "COMMAND_ERROR" for an unknown verb, and remote senders held to
// their allow-list.
#include "core/host/engine_host.h"
#include "core/run/option_services.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/dlg_main.h"
#include "gui/gui_strings.h"
#include "gui/startup.h"
#include "gui/rss_feed.h"
#include "gui/text_commands.h"
#include "gui/window_route.h"
#include "kzcommon/file_utils.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using gui_test::PumpUntil;

// One list shared by the recorders, whose lambdas capture nothing and so need a place outside
// themselves to write to. Run() empties it before each command.
std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
}
void See(std::string what) { Seen().push_back(std::move(what)); }

// These three are the state the recorders and hooks read: the window OwnerName() compares with,
// the task that counts as selected and whether a preview is playing. TearDown() resets them, or
// one test would leak into the next.
WindowHandle g_main = nullptr;
Task* g_current = nullptr;
bool g_playing = false;

// Turns a handle into a fixed word, because its value differs from run to run and could not stand
// in a table.
std::string OwnerName(WindowHandle owner) { return owner == nullptr ? "none" : owner == g_main ? "main" : "other"; }

// Keeps error messages and ignores other host events. The message travels as an integer argument
// that HostText() turns back into text.
int32_t RecordEvent(int32_t event, intptr_t first, intptr_t) {
    if (event == static_cast<int32_t>(HostEvent::ErrorMessage)) See(std::string("error ") + HostText(first));
    return 0;
}

// Each entry writes down its name and arguments instead of opening a dialog or a player, so a test
// can compare what a command asked for. Returned values matter where a command goes on with them,
// as with the address from askLine.
CommandServices RecordingServices() {
    CommandServices s{};
    // The argument is ignored; a test switches the preview on and off through g_playing.
    s.previewStatus = [](int) { return g_playing ? 1 : 0; };
    s.startPreview = [](Task* task, WindowHandle window, uint32_t flags, const char* options) {
        char text[64];
        // Written in hexadecimal with its prefix, the form the expected effects use, such as
        // 0x8000010.
        std::snprintf(text, sizeof text, "%#x", flags);
        See(std::string("preview ") + task->source.str() + " " + OwnerName(window) + " " + text + " " + options);
        return 0;
    };
    s.seekPreview = [](float seconds, int type) {
        // Fractions are cut off, so the tables for this recorder should use whole seconds.
        See("seek " + std::to_string(static_cast<int>(seconds)) + " " + std::to_string(type));
        return 0;
    };
    s.sendPreviewCommand = [](const char* command) {
        See(std::string("player ") + command);
        return 0;
    };
    s.closeVideoWindow = [] { See("close video window"); };
    s.openCropper = [](WindowHandle owner) { See("cropper " + OwnerName(owner)); };
    s.openClipper = [](WindowHandle owner) { See("clipper " + OwnerName(owner)); };
    s.openTimePage = [](WindowHandle owner) { See("time page " + OwnerName(owner)); };
    s.addFilesDialog = [](WindowHandle owner) {
        See("add files " + OwnerName(owner));
        return 1;
    };
    s.addFolder = [](const char* folder, bool recursive) {
        See(std::string("add folder ") + folder + (recursive ? " recursive" : ""));
        return 1;
    };
    s.openAddTrack = [](WindowHandle owner) { See("add track " + OwnerName(owner)); };
    // The fixed answer is what add_url must pass on to addPath and add_rss to importFeed, which
    // the tables check as a second effect.
    s.askLine = [](WindowHandle owner, const char* caption, const char* prompt) {
        See("ask " + OwnerName(owner) + " " + caption + " / " + prompt);
        return std::string("http://example.org/a.mp4");
    };
    s.addPath = [](const char* path) {
        See(std::string("add path ") + path);
        return 1;
    };
    s.importFeed = [](const char* url) {
        See(std::string("import feed ") + url);
        return 1;
    };
    s.captureDialog = [](WindowHandle owner) {
        See("capture " + OwnerName(owner));
        return 1;
    };
    s.sequenceDialog = [](WindowHandle owner) {
        See("sequence " + OwnerName(owner));
        return 1;
    };
    s.folderWatcherDialog = [](WindowHandle owner) { See("folder watcher " + OwnerName(owner)); };
    s.askUserInput = [](Task* task, WindowHandle owner) {
        See(std::string("user input ") + task->source.str() + " " + OwnerName(owner));
        // KaraokeRefreshAndUserInputChangeTheirTargets looks for this answer in the task's
        // userInput.
        return std::string("typed");
    };
    s.loadPlugin = [](const char* name, WindowHandle owner) { See(std::string("plugin ") + name + " " + OwnerName(owner)); };
    s.showPluginPanel = [] { See("plugin panel"); };
    return s;
}

// Sets up a real main window with every service replaced by a recorder. Commands go in through
// Run() as window messages, or through SendRemoteTextCommand(), and come out as the list in
// Seen().
class TextCommandGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        TheStartup().caption = BuildCaption("");
        SetEngineHost(&AppHost());
        AppHost().callback = RecordEvent;
        SetCommandServices(RecordingServices());
        SetStopPreviewHook([] {
            See("stop preview");
            return 0;
        });
        // Plays a user who picks a folder: the path is filled in and 1 is returned, so add_dir and
        // add_dirs go on to add it.
        SetBrowseForPathHook([](const char* title, std::string& path) {
            See(std::string("browse ") + title);
            path = "/media/films";
            return 1;
        });
        // A test selects a task by assigning g_current; no row in the window's list is needed.
        TaskListHooks list{};
        list.currentTask = [] { return g_current; };
        SetTaskListHooks(list);
        // The hooks are in place before the window exists, so anything it calls while being
        // created reaches the recorders.
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        g_main = main_.hwnd;
        main_.hwnd->Show();
        // Drops whatever creating and showing the window recorded, so the tests start with an
        // empty list.
        Seen().clear();
    }
    void TearDown() override {
        // The window goes first, while the hooks it may call are still set. The hooks are
        // process-wide and are cleared afterwards, so later tests do not run into these recorders.
        main_.Destroy();
        SetMainWindow(nullptr);
        g_main = nullptr;
        g_current = nullptr;
        g_playing = false;
        SetCommandServices(CommandServices{});
        SetStopPreviewHook(nullptr);
        SetBrowseForPathHook(nullptr);
        AppHost().callback = nullptr;
        SetEngineHost(nullptr);
        ShellTest::TearDown();
    }
    // Carries the command out and answers what it did.
    std::vector<std::string> Run(const char* text, uintptr_t second = 0) {
        // The list is read as soon as the send returns, so this relies on the command being
        // carried out within it. The message must count as handled even for an unknown verb. The
        // second argument carries an owner window or a task, depending on the verb.
        Seen().clear();
        EXPECT_TRUE(SendWindowMessage(main_.hwnd, MsgApp, second, HostArg(text))) << text;
        return Seen();
    }
    CDlgMain main_;
};

using Effects = std::vector<std::string>;

TEST_F(TextCommandGuiTest, EachVerbDrivesItsService) {
    Task* task = AllocTask("/media/clip.mp4");
    AppendTask(task);
    g_current = task;
    const uintptr_t owner = reinterpret_cast<uintptr_t>(main_.hwnd);
    // Read from the preferences instead of written out, so the expected rotation follows the
    // default presets.
    const std::string cropMode = std::to_string(GetPrefInt("videofilter.rotate.mode"));
    // Some rows differ only in small ways. "show_cropper" passes no owner, even when given one,
    // but "show cropper" passes the main window. The number 12345 is no window, so add_file falls
    // back to none. A sign or a second blank makes a seek relative (type 0), while "seek 90" has
    // type 2. 320x480 is taller than wide and so adds a rotation. Verbs are case-sensitive, which
    // makes "Transcode" unknown.
    struct Case {
        const char* text;
        uintptr_t second;
        Effects effects;
    } cases[] = {
        {"show_cropper", owner, {"cropper none"}},
        {"show_clipper", 0, {"clipper none"}},
        {"set_time", 0, {"time page main"}},
        {"show time", 0, {"time page main"}},
        {"show cropper", 0, {"cropper main"}},
        {"show clipper", 0, {"clipper main"}},
        {"show", 0, {"plugin panel"}},
        {"show whatever", 0, {"plugin panel"}},
        {"show_ui", 0, {"plugin panel"}},
        {"mpcmd seek 5 0", 0, {"player seek 5 0"}},
        {"mpcmd", 0, {}},
        {"seek +10", 0, {"seek 10 0"}},
        {"seek  10", 0, {"seek 10 0"}},
        {"seek -10", 0, {"seek -10 0"}},
        {"seek 90", 0, {"seek 90 2"}},
        {"stop_play", 0, {"stop preview", "close video window"}},
        {"play", 0, {"preview /media/clip.mp4 none 0x8000010 -nokeepaspect"}},
        {"preview 0,0,0,320,480", 0,
         {"preview /media/clip.mp4 none 0xa000010 -nokeepaspect -vf-add rotate=" + cropMode}},
        {"load_plugin device.so", 0, {"plugin device.so main"}},
        {"add_file", owner, {"add files main"}},
        {"add_file", 12345, {"add files none"}},
        {"add_dir", 0, {"browse Add folder", "add folder /media/films"}},
        {"add_dirs", 0, {"browse Add folder and its subfolders", "add folder /media/films recursive"}},
        {"add_track", owner, {"add track main"}},
        {"add_url", owner, {"ask main Add URL / Enter the address:", "add path http://example.org/a.mp4"}},
        {"add_rss", 0, {"ask none Add feed / Enter the address:", "import feed http://example.org/a.mp4"}},
        {"add_cap", owner, {"capture main"}},
        {"add_seq", 0, {"sequence none"}},
        {"add_folder_watcher", owner, {"folder watcher main"}},
        {"Transcode", 0, {"error Unknown command"}},
        {"no_such_verb with args", 0, {"error Unknown command"}},
    };
    // The full list is compared, so an extra effect or a changed order fails too, as with
    // stop_play, which stops the preview before it closes the window.
    for (const Case& c : cases) EXPECT_EQ(c.effects, Run(c.text, c.second)) << c.text;
}

TEST_F(TextCommandGuiTest, PreviewTogglesAndNeedsASelectedTask) {
    // No test has selected a task at this point, so the command ends in an error and starts
    // nothing.
    EXPECT_EQ(Effects{"error " + std::string(GuiText("NO_FILE"))}, Run("preview 0"));
    // A running preview is stopped by the same command, still without a selected task; the playing
    // state is looked at first.
    g_playing = true;
    EXPECT_EQ(Effects{"stop preview"}, Run("preview 0"));
}

TEST_F(TextCommandGuiTest, KaraokeRefreshAndUserInputChangeTheirTargets) {
    Run("karaoke TRUE");
    EXPECT_EQ(1, GetPrefInt("overall.audio.karaoke"));
    // Only a form of "true" switches it on. The value is 1 from the command before, so reading 0
    // shows that "yes" really wrote it.
    Run("karaoke yes");
    EXPECT_EQ(0, GetPrefInt("overall.audio.karaoke"));

    // The tab is kept only while the feed has a channel for it.
    ASSERT_TRUE(TheFeed().Parse("<rss><channel name=\"a\"/><channel name=\"b\"/><channel name=\"c\"/></rss>", "test"));
    main_.rssTab = 1;
    Run("refresh_rss");
    EXPECT_EQ(1, main_.rssTab) << "no argument keeps the tab";
    Run("refresh_rss 2");
    EXPECT_EQ(2, main_.rssTab);
    // The three channels give tabs 0 to 2, so 5 is out of range and falls back to the first.
    Run("refresh_rss 5");
    EXPECT_EQ(0, main_.rssTab) << "a tab beyond the channels";
    // The feed is shared by the whole process and would otherwise stay filled for later tests.
    TheFeed().Clear();

    Task* task = AllocTask("/media/ask.mp4");
    AppendTask(task);
    // The task's address travels as the second argument, in the place where other verbs carry
    // their owner.
    EXPECT_EQ(Effects{"user input /media/ask.mp4 main"}, Run("user_input", reinterpret_cast<uintptr_t>(task)));
    EXPECT_STREQ("typed", task->userInput.str());
    Task* loose = AllocTask("/media/not-queued.mp4");
    // The address is looked up in the queue before it is used, so one that is not there has no
    // effect at all.
    EXPECT_EQ(Effects{}, Run("user_input", reinterpret_cast<uintptr_t>(loose))) << "only a queued task is asked for";
    // This task never joined the queue, so the test has to free it itself.
    loose->Free();

    // Sent directly, because Run() expects the message to be handled and a null text must be
    // turned down.
    EXPECT_FALSE(SendWindowMessage(main_.hwnd, MsgApp, 0, 0)) << "a null command text";
}

TEST_F(TextCommandGuiTest, RemoteSendersAreHeldToTheAllowList) {
    // These commands do not go through Run(), so the list has to be emptied by hand.
    Seen().clear();
    EXPECT_EQ(-1, SendRemoteTextCommand("mpcmd run xterm"));
    EXPECT_EQ(-1, SendRemoteTextCommand("load_ui /tmp/evil.xml"));
    EXPECT_EQ(-1, SendRemoteTextCommand("load_plugin ../evil.so"));
    // Nothing recorded shows that the refused commands stopped before the main window, not merely
    // that they returned -1.
    EXPECT_EQ(Effects{}, Seen());
    // An allowed command returns 0 and has the same effect as a local one, with the main window as
    // owner.
    EXPECT_EQ(0, SendRemoteTextCommand("show time"));
    EXPECT_EQ(Effects{"time page main"}, Seen());
    // The local bus still forwards player commands, but never the shell one.
    EXPECT_EQ(Effects{}, Run("mpcmd pausing_keep run xterm"));
}

}  // namespace
