// The folder watcher on real temporary folders with its real thread: which
// names it reports and when (patterns, existing files, deletions, renames,
// files still being written, sub-folders), the folders it refuses, and its stop.
#include "gui/folder_watcher.h"

#include "tests/gui/watcher_threads.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using gui_test::WatcherThreads;

// The tests change real temporary folders and compare the "folder|name" strings that this subclass
// collects. Reports come in through OnNewFile on the watcher's thread while the test thread reads
// copies, with one mutex guarding the list. The usual course is to add a watch, change the folder,
// wait for the expected number of reports, let things settle and compare the whole list. The
// settling matters: the wait ends as soon as enough reports are there, and only the later
// comparison catches a surplus one.
class RecordingWatcher : public CFolderWatcher {
public:
    // Returns a copy made under the lock, so the caller can go through it while the watcher's
    // thread appends.
    std::vector<std::string> Reports() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    // Polls every 20 ms and succeeds with count or more reports. The lock is held only inside
    // Reports(), not during the sleep, so OnNewFile can get in. The count is tested before the
    // deadline, so a report that came during the last sleep still counts.
    bool WaitForReports(size_t count, int timeoutMs = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Reports().size() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

protected:
    bool OnNewFile(const char* folder, const char* name) override {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back(std::string(folder) + "|" + name);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> reports_;
};

// Long enough for a complete file to be reported, with room to spare.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }

TEST(FolderWatcherTest, TwoPatternsShareOneFolderAndOnlyTheSecondsOldFilesComeAtTheNextChange) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("old.avi"), "a"));
    ASSERT_TRUE(WriteFile(dir.file("old.mkv"), "m"));
    RecordingWatcher watcher;
    EXPECT_EQ(0, watcher.AddWatch(dir.path().c_str(), "*.avi"));
    // The trailing slash makes no second folder: the result is slot 0 again.
    EXPECT_EQ(0, watcher.AddWatch((dir.path() + "/").c_str(), "*.mkv")) << "the same folder";
    // "*.av" already occurs inside "*.avi|*.mkv", so the call succeeds and the text stays as it
    // was.
    EXPECT_EQ(0, watcher.AddWatch(dir.path().c_str(), "*.av")) << "a substring of the pattern text adds nothing";
    EXPECT_EQ(1, watcher.watchedFolders());
    EXPECT_EQ("*.avi|*.mkv", watcher.PatternText(0));
    Settle();
    EXPECT_TRUE(watcher.Reports().empty()) << "no listing for an added pattern until the folder changes";

    // Matches neither pattern and serves only as the change that brings a new listing. That
    // listing reports old.mkv, whose pattern came after the watch began; old.avi was there under
    // the first pattern and stays unreported.
    ASSERT_TRUE(WriteFile(dir.file("note.txt"), "t"));
    ASSERT_TRUE(watcher.WaitForReports(1));
    Settle();
    EXPECT_EQ(std::vector<std::string>{dir.path() + "|old.mkv"}, watcher.Reports());
}

TEST(FolderWatcherTest, AFifthFolderAndFoldersWithoutNotificationsAreRefused) {
    TempDir dir;
    RecordingWatcher watcher;
    EXPECT_EQ(-1, watcher.AddWatch(dir.file("missing").c_str(), "*.*"));
    ASSERT_TRUE(WriteFile(dir.file("plain"), "x"));
    // A path that exists but is a plain file is refused like a missing one.
    EXPECT_EQ(-1, watcher.AddWatch(dir.file("plain").c_str(), "*.*"));
    EXPECT_EQ(0, watcher.watchedFolders()) << "a refused folder takes no slot";
    EXPECT_EQ(0, WatcherThreads());
    // Five folders for four slots: f0 to f3 get the indexes 0 to 3, and f4 gets -1.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(0, mkdir(dir.file("f" + std::to_string(i)).c_str(), 0755));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(i, watcher.AddWatch(dir.file("f" + std::to_string(i)).c_str(), "*.*"));
    EXPECT_EQ(-1, watcher.AddWatch(dir.file("f4").c_str(), "*.*"));
    // Returns the index the folder already has, which works with the table full because no new
    // slot is needed.
    EXPECT_EQ(3, watcher.AddWatch(dir.file("f3").c_str(), "*.mkv")) << "a watched folder still takes patterns";
    EXPECT_EQ("*.*|*.mkv", watcher.PatternText(3));
    EXPECT_EQ(4, watcher.watchedFolders());
    // One thread serves all four folders.
    EXPECT_EQ(1, WatcherThreads());
    // Folder names are compared exactly: another letter case is another folder, and all slots are used.
    std::string upper = dir.file("F0");
    // Needs a file system that tells letter case apart; elsewhere F0 would be the existing f0 and
    // mkdir would fail.
    ASSERT_EQ(0, mkdir(upper.c_str(), 0755));
    // The full table makes the difference visible: a match with f0 would return 0, while a new
    // folder can only get -1.
    EXPECT_EQ(-1, watcher.AddWatch(upper.c_str(), "*.*"));
}

TEST(FolderWatcherTest, NewNamesAreReportedOnceDeletedOnesNeverAgainRenamedOnesUnderTheirNewName) {
    TempDir dir;
    TempDir elsewhere;
    // Present before the watch starts, so it is not reported under this name, only after its
    // renaming.
    ASSERT_TRUE(WriteFile(dir.file("there.mkv"), "x"));
    RecordingWatcher watcher;
    // The upper-case pattern has to match lower-case names: unlike folder names, patterns ignore
    // letter case.
    ASSERT_EQ(0, watcher.AddWatch(dir.path().c_str(), "*.MKV"));
    ASSERT_TRUE(WriteFile(dir.file("clip.mkv"), "clip"));
    ASSERT_TRUE(WriteFile(dir.file("clip.avi"), "other type"));
    // The first report must be in before the file is deleted; otherwise the deletion and the
    // second writing could pass as one arrival and prove nothing.
    ASSERT_TRUE(watcher.WaitForReports(1));
    ASSERT_EQ(0, unlink(dir.file("clip.mkv").c_str()));
    ASSERT_TRUE(WriteFile(dir.file("clip.mkv"), "clip again"));
    // Moved in from another folder, and renamed inside the watched one.
    ASSERT_TRUE(WriteFile(elsewhere.file("moved.mkv"), "m"));
    // rename() does not cross file systems, so both temporary folders must lie on the same one.
    ASSERT_EQ(0, std::rename(elsewhere.file("moved.mkv").c_str(), dir.file("moved.mkv").c_str()));
    ASSERT_EQ(0, std::rename(dir.file("there.mkv").c_str(), dir.file("renamed.mkv").c_str()));
    // Three are clip, moved and renamed. A second report of clip.mkv would make the list differ
    // below.
    ASSERT_TRUE(watcher.WaitForReports(3));
    Settle();
    EXPECT_EQ((std::vector<std::string>{dir.path() + "|clip.mkv", dir.path() + "|moved.mkv", dir.path() + "|renamed.mkv"}),
              watcher.Reports());
}

TEST(FolderWatcherTest, AFileStillBeingWrittenIsReportedOnceItsWriterClosedIt) {
    TempDir dir;
    RecordingWatcher watcher;
    ASSERT_EQ(0, watcher.AddWatch(dir.path().c_str(), "*.*"));
    // The descriptor stays open across the first check, since closing it is what the report waits
    // for.
    const int fd = open(dir.file("growing.mkv").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(4, write(fd, "part", 4));
    Settle();
    EXPECT_TRUE(watcher.Reports().empty()) << "open for writing, though quiet for a while";
    ASSERT_EQ(4, write(fd, "rest", 4));
    close(fd);
    ASSERT_TRUE(watcher.WaitForReports(1));
    Settle();
    EXPECT_EQ(std::vector<std::string>{dir.path() + "|growing.mkv"}, watcher.Reports());
}

TEST(FolderWatcherTest, ANewSubFolderIsReportedOnceItsContentsStopChanging) {
    TempDir dir;
    RecordingWatcher watcher;
    ASSERT_EQ(0, watcher.AddWatch(dir.path().c_str(), "*.*"));
    ASSERT_EQ(0, mkdir(dir.file("batch").c_str(), 0755));
    // Files arrive in it for a while, each sooner than a quiet spell.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(WriteFile(dir.file("batch/" + std::to_string(i) + ".mkv"), std::string(100, 'x')));
        // Six rounds of 200 ms keep the folder changing for about 1.2 seconds, and no report may
        // come in that time.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(watcher.Reports().empty()) << i;
    }
    ASSERT_TRUE(watcher.WaitForReports(1));
    Settle();
    // The sub-folder is reported as one name; the six files inside it get no reports of their own.
    EXPECT_EQ(std::vector<std::string>{dir.path() + "|batch"}, watcher.Reports());
}

TEST(FolderWatcherTest, StopEndsTheThreadAndFreesTheSlotsAndAWatchCanStartAgain) {
    TempDir dir;
    RecordingWatcher watcher;
    watcher.Stop();  // nothing watched: nothing to do
    ASSERT_EQ(0, watcher.AddWatch(dir.path().c_str(), "*.*"));
    EXPECT_EQ(1, WatcherThreads());
    watcher.Stop();
    // Checked with no wait in between, so Stop must have ended the thread before it returns.
    EXPECT_EQ(0, WatcherThreads());
    EXPECT_EQ(0, watcher.watchedFolders());
    // A freed slot gives an empty pattern text.
    EXPECT_EQ("", watcher.PatternText(0));
    ASSERT_TRUE(WriteFile(dir.file("after.mkv"), "x"));
    Settle();
    EXPECT_TRUE(watcher.Reports().empty());

    // Watching again lists the folder afresh: what is there now is known.
    ASSERT_EQ(0, watcher.AddWatch(dir.path().c_str(), "*.*"));
    ASSERT_TRUE(WriteFile(dir.file("new.mkv"), "x"));
    ASSERT_TRUE(watcher.WaitForReports(1));
    // after.mkv, written while nothing was watched, was in the folder when the second watch began
    // and so is not reported.
    EXPECT_EQ(std::vector<std::string>{dir.path() + "|new.mkv"}, watcher.Reports());
}

}  // namespace
