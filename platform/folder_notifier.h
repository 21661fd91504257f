// Change notifications of folders (inotify), one watch per folder and not
// its sub-folders, with a wake-up that another thread can ring (an eventfd)
// so that the waiting thread looks at its stop flag at once. Watch, Unwatch
// and Wake may be called from any thread while one thread waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum FolderEventKind : uint32_t {
    FolderEntryAdded = 1,     // created, or moved in
    FolderEntryRemoved = 2,   // deleted, or moved out
    FolderEntryOpened = 4,
    FolderEntryClosed = 8,    // closed, written to or not
    FolderEntryWritten = 16,  // its data or attributes changed
    FolderEntryIsDir = 32,
    FolderEventsLost = 64,    // the kernel's queue overflowed: anything may have changed
    FolderGone = 128,         // the folder itself was removed or unmounted; its watch has ended
};

struct FolderEvent {
    int watch = -1;    // what Watch answered; -1 with FolderEventsLost
    std::string name;  // the entry's name; empty for the folder itself
    uint32_t kinds = 0;
};

class FolderNotifier {
public:
    FolderNotifier() = default;
    ~FolderNotifier();
    FolderNotifier(const FolderNotifier&) = delete;
    FolderNotifier& operator=(const FolderNotifier&) = delete;

    // 0, or -1 when the system gives no notifications.
    int Open();
    void Close();
    // The watch's id, or -1 (missing folder, no folder, no access, no Open).
    int Watch(const char* folder);
    void Unwatch(int watch);
    void Wake();
    // Waits up to timeoutMs for events or a wake-up and takes all that are
    // ready. 1 when anything arrived, 0 on time-out, -1 on failure.
    int Wait(int timeoutMs, std::vector<FolderEvent>& events, bool& woken);

private:
    int inotifyFd_ = -1;
    int wakeFd_ = -1;
};
