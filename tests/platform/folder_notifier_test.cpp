// Folder change notifications on real temporary folders: what a file's
// creation, writing, closing, renaming and removal report, the wake-up from
// another thread, and the folders that cannot be watched.
#include "platform/folder_notifier.h"

#include "platform/monotonic_clock.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

// The kinds reported for each name, gathered until the folder is quiet for a moment.
std::vector<FolderEvent> Gather(FolderNotifier& notifier) {
    std::vector<FolderEvent> events;
    bool woken = false;
    // Wait adds to the vector without clearing it; otherwise the last, empty wait would wipe what
    // came before. The loop ends after 200 ms without an event, or on an error.
    while (notifier.Wait(200, events, woken) > 0) {
    }
    return events;
}

uint32_t KindsOf(const std::vector<FolderEvent>& events, const std::string& name) {
    // One step may arrive as several events for the same name, so their bits are joined before the
    // comparison.
    uint32_t kinds = 0;
    for (const FolderEvent& event : events)
        if (event.name == name) kinds |= event.kinds;
    return kinds;
}

TEST(FolderNotifierTest, AFileWrittenRenamedAndRemovedReportsEachStep) {
    TempDir dir;
    FolderNotifier notifier;
    ASSERT_EQ(0, notifier.Open());
    const int watch = notifier.Watch(dir.path().c_str());
    ASSERT_GE(watch, 0);

    const int fd = open(dir.file("a.mkv").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(3, write(fd, "abc", 3));
    // Events are gathered while the file is still open, which keeps the close apart as a step of
    // its own. From here on the name "open" means this vector and hides the system call.
    std::vector<FolderEvent> open = Gather(notifier);
    // The match is exact, so an unexpected kind fails the test as well as a missing one.
    EXPECT_EQ(uint32_t(FolderEntryAdded | FolderEntryOpened | FolderEntryWritten), KindsOf(open, "a.mkv"));
    for (const FolderEvent& event : open) EXPECT_EQ(watch, event.watch);
    close(fd);
    EXPECT_EQ(uint32_t(FolderEntryClosed), KindsOf(Gather(notifier), "a.mkv"));

    // A rename inside the folder has no kind of its own: the old name is reported as removed and
    // the new one as added.
    ASSERT_EQ(0, std::rename(dir.file("a.mkv").c_str(), dir.file("b.mkv").c_str()));
    std::vector<FolderEvent> renamed = Gather(notifier);
    EXPECT_EQ(uint32_t(FolderEntryRemoved), KindsOf(renamed, "a.mkv"));
    EXPECT_EQ(uint32_t(FolderEntryAdded), KindsOf(renamed, "b.mkv"));
    // Both changes land in one gathering and are told apart by name; the IsDir bit marks the new
    // folder.
    ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0755));
    ASSERT_EQ(0, unlink(dir.file("b.mkv").c_str()));
    std::vector<FolderEvent> later = Gather(notifier);
    EXPECT_EQ(uint32_t(FolderEntryRemoved), KindsOf(later, "b.mkv"));
    EXPECT_EQ(uint32_t(FolderEntryAdded | FolderEntryIsDir), KindsOf(later, "sub"));

    // Files inside a sub-folder are not the watched folder's.
    ASSERT_TRUE(WriteFile(dir.file("sub/inner.mkv"), "x"));
    EXPECT_EQ(0u, KindsOf(Gather(notifier), "inner.mkv"));
}

TEST(FolderNotifierTest, AWakeUpEndsTheWaitAndATimeOutIsBounded) {
    TempDir dir;
    FolderNotifier notifier;
    ASSERT_EQ(0, notifier.Open());
    ASSERT_GE(notifier.Watch(dir.path().c_str()), 0);
    std::vector<FolderEvent> events;
    // Starting from true shows that a wait which times out sets the flag back to false.
    bool woken = true;
    EXPECT_EQ(0, notifier.Wait(50, events, woken));
    EXPECT_FALSE(woken);

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        notifier.Wake();
    });
    const int64_t start = NowMs();
    // A wake-up returns 1 like an event does, but adds nothing to the vector, so callers have to
    // look at the flag to tell them apart.
    EXPECT_EQ(1, notifier.Wait(30000, events, woken));
    EXPECT_TRUE(woken);
    // The limit lies between the wake-up at 100 ms and the time-out at 30000 ms, with room for a
    // slow machine.
    EXPECT_LT(NowMs() - start, 20000) << "the wake-up, not the time-out, ended the wait";
    // The thread uses the notifier by reference and must end before the notifier goes out of
    // scope.
    waker.join();
    EXPECT_TRUE(events.empty());
}

TEST(FolderNotifierTest, MissingFoldersFilesAndAClosedNotifierGiveNoWatch) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("plain"), "x"));
    FolderNotifier notifier;
    EXPECT_EQ(-1, notifier.Watch(dir.path().c_str())) << "not open yet";
    ASSERT_EQ(0, notifier.Open());
    EXPECT_EQ(-1, notifier.Watch(dir.file("missing").c_str()));
    // An existing plain file is refused just like a missing folder.
    EXPECT_EQ(-1, notifier.Watch(dir.file("plain").c_str()));
    EXPECT_EQ(-1, notifier.Watch(""));
    notifier.Close();
    std::vector<FolderEvent> events;
    bool woken = false;
    // A closed notifier gives -1, which callers can tell from the 0 of a time-out.
    EXPECT_EQ(-1, notifier.Wait(10, events, woken));
}

}  // namespace
