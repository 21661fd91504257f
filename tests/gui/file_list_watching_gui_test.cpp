// The task list as the folder watcher on a real window: files copied into a
// watched folder are queued (a real clip exactly once, other types not, an
// already queued path not again, a sub-folder with its matching files), the
// watch list comes back from prefs.xml when the list window opens again, and
// a stop while a report waits for the GUI thread leaves no thread behind.
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "gui/data_path.h"
#include "gui/dlg_main.h"
#include "gui/file_list.h"
#include "gui/gui_calls.h"
#include "gui/preset_switch.h"
#include "sources/scan_probes_install.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/watcher_threads.h"
#include "tests/support/media_fixtures.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using gui_test::PumpFor;
using gui_test::PumpUntil;
using gui_test::WatcherThreads;

constexpr const char* kWatchKey = "overall.automation.watchFolders";
// Long enough for a complete file to be reported and queued, with room to spare.
constexpr int kSettleMs = 1500;

std::vector<std::string> Sources() {
    std::vector<std::string> sources;
    for (Task* task : std::vector<Task*>(QueueSnapshot().tasks())) sources.emplace_back(task->source.str());
    return sources;
}

class FileListWatchingGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, LoadPresetFile(VELQ_SOURCE_DIR "/data/defaults.xml", nullptr, false));
        InitEngineState(TheEngineState());
        SetEngineHost(&AppHost());
        InstallScanProbes();
        InstallTaskList();
        watched_ = home_.file("incoming");
        ASSERT_EQ(0, mkdir(watched_.c_str(), 0755));
        ASSERT_EQ(0, mkdir(home_.file("elsewhere").c_str(), 0755));
    }
    void TearDown() override {
        TheFileList().Stop();
        main_.Destroy();
        SetMainWindow(nullptr);
        ResetTaskTable(TheEngineState());
        SetEngineHost(nullptr);
        ShellTest::TearDown();
    }
    void OpenMainWindow() {
        ASSERT_TRUE(main_.CreateMainWindow());
        SetMainWindow(&main_);
        main_.hwnd->Show();
    }
    // Made outside the watched folder, then copied in as a user would.
    std::string CopyIn(const std::string& made, const std::string& name) {
        const std::string target = watched_ + "/" + name;
        std::filesystem::copy_file(made, target);
        return target;
    }
    std::string watched_;
    CDlgMain main_;
};

TEST_F(FileListWatchingGuiTest, ACopiedClipIsQueuedOnceAndOtherTypesAndQueuedPathsAreNot) {
    ClipSpec spec;
    spec.seconds = 1.0;
    const std::string clip = MakeClip(home_.file("elsewhere"), "clip", spec);
    if (clip.empty()) GTEST_SKIP() << "needs ffmpeg";
    ASSERT_TRUE(WriteFile(home_.file("elsewhere/notes.txt"), "not media"));
    SetPrefString(kWatchKey, (watched_ + "/*.mkv").c_str());
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
    EXPECT_EQ(1, TheFileList().watchedFolders()) << "the list window started the watcher";

    const std::string copied = CopyIn(clip, "clip.mkv");
    CopyIn(home_.file("elsewhere/notes.txt"), "notes.txt");
    ASSERT_TRUE(PumpUntil([] { return !Sources().empty(); }, 10000));
    PumpFor(kSettleMs);
    EXPECT_EQ(std::vector<std::string>{copied}, Sources());
    EXPECT_EQ(1, TheFileList().RowCount());
    EXPECT_GT(QueueSnapshot().tasks()[0]->duration, 0) << "the queued clip was probed";

    // A path the user has queued already is not queued again when its file arrives.
    const std::string expected = watched_ + "/later.mkv";
    ASSERT_NE(nullptr, TheFileList().AddFile(expected.c_str(), nullptr, 0, 0));
    CopyIn(clip, "later.mkv");
    PumpFor(kSettleMs);
    EXPECT_EQ((std::vector<std::string>{copied, expected}), Sources());
}

TEST_F(FileListWatchingGuiTest, ASubFolderMovedInIsQueuedWithItsMatchingFiles) {
    SetPrefString("overall.generic.fileTypes", "mkv;avi");
    SetPrefString(kWatchKey, (watched_ + "/*.*").c_str());
    const std::string batch = home_.file("elsewhere/batch");
    ASSERT_EQ(0, mkdir(batch.c_str(), 0755));
    for (const char* name : {"a.mkv", "b.avi", "c.txt"}) ASSERT_TRUE(WriteFile(batch + "/" + name, std::string(2048, 'x')));
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
    ASSERT_EQ(0, std::rename(batch.c_str(), (watched_ + "/batch").c_str()));
    ASSERT_TRUE(PumpUntil([] { return Sources().size() >= 2; }, 10000));
    PumpFor(kSettleMs);
    EXPECT_EQ((std::vector<std::string>{watched_ + "/batch/a.mkv", watched_ + "/batch/b.avi"}), Sources());
}

TEST_F(FileListWatchingGuiTest, TheWatchListComesBackFromPrefsXmlWhenTheListWindowOpensAgain) {
    SetPrefString(kWatchKey, (watched_ + "/*.mkv;" + home_.file("missing") + "/*.*").c_str());
    ASSERT_EQ(0, SaveUserPrefs());
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
    EXPECT_EQ(1, TheFileList().watchedFolders()) << "the missing folder is not watched";
    main_.Destroy();
    ASSERT_TRUE(PumpUntil([] { return TheFileList().hwnd == nullptr; })) << "the list window went with the main window";
    TheFileList().Stop();
    EXPECT_EQ(0, WatcherThreads());

    // As at the next start: the defaults, then prefs.xml.
    RevertPreferences();
    EXPECT_STREQ("", GetPrefString(kWatchKey));
    ASSERT_EQ(0, LoadPresetFile(UserPrefsPath().c_str(), nullptr, false));
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
    EXPECT_EQ(1, TheFileList().watchedFolders());
    ASSERT_TRUE(WriteFile(home_.file("elsewhere/new.mkv"), std::string(1024, 'x')));
    CopyIn(home_.file("elsewhere/new.mkv"), "new.mkv");
    ASSERT_TRUE(PumpUntil([] { return !Sources().empty(); }, 10000));
    EXPECT_EQ(std::vector<std::string>{watched_ + "/new.mkv"}, Sources());

    // Folders dropped from the preference are no longer watched once the watcher restarts.
    SetPrefString(kWatchKey, "");
    TheFileList().StartWatching();
    EXPECT_EQ(0, TheFileList().watchedFolders());
    EXPECT_EQ(0, WatcherThreads());
}

// A report that waits for the GUI thread while the GUI thread stops the watcher.
class SendingWatcher : public CFolderWatcher {
public:
    std::atomic<bool> reporting{false};
    std::atomic<bool> sent{false};

protected:
    bool OnNewFile(const char*, const char*) override {
        reporting = true;
        SendToGui([this] { sent = true; });
        return true;
    }
};

TEST_F(FileListWatchingGuiTest, AStopWhileAReportWaitsForTheGuiThreadEndsWithNoThreadLeft) {
    SendingWatcher watcher;
    ASSERT_EQ(0, watcher.AddWatch(watched_.c_str(), "*.*"));
    ASSERT_TRUE(WriteFile(watched_ + "/a.mkv", "x"));
    // Not pumping: the report stays blocked in its send.
    for (int i = 0; i < 1000 && !watcher.reporting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(watcher.reporting);
    EXPECT_FALSE(watcher.sent);
    watcher.Stop();
    EXPECT_TRUE(watcher.sent) << "the stop kept the GUI thread's calls moving";
    EXPECT_EQ(0, WatcherThreads());
    EXPECT_EQ(0, watcher.watchedFolders());
}

}  // namespace
