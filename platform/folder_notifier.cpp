/*
 * Turns inotify events of watched folders into FolderEvent records and lets another thread
 * interrupt the wait. Open creates two descriptors, one for inotify and one eventfd for waking;
 * Wait polls both, and Wake writes to the second. Open has to succeed before Watch or Wait can,
 * and Close drops all watches with the descriptor.
 */
#include "platform/folder_notifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// IN_ONLYDIR is no event: it makes adding a watch fail when the path is not a directory.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_OPEN | IN_CLOSE_WRITE |
                                    IN_CLOSE_NOWRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_ONLYDIR;

// One mask can give several kinds: a new subfolder is both added and a directory. A rename inside
// the folder arrives as two events, a removal of the old name and an addition of the new.
uint32_t KindsOf(uint32_t mask) {
    uint32_t kinds = 0;
    if (mask & (IN_CREATE | IN_MOVED_TO)) kinds |= FolderEntryAdded;
    if (mask & (IN_DELETE | IN_MOVED_FROM)) kinds |= FolderEntryRemoved;
    if (mask & IN_OPEN) kinds |= FolderEntryOpened;
    if (mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) kinds |= FolderEntryClosed;
    if (mask & (IN_MODIFY | IN_ATTRIB)) kinds |= FolderEntryWritten;
    if (mask & IN_ISDIR) kinds |= FolderEntryIsDir;
    if (mask & IN_Q_OVERFLOW) kinds |= FolderEventsLost;
    // The kernel also sends IN_IGNORED after a watch is removed, so Unwatch leads to a FolderGone
    // event as well.
    if (mask & (IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT)) kinds |= FolderGone;
    return kinds;
}

void ReadEvents(int fd, std::vector<FolderEvent>& events) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return;  // EAGAIN: everything ready has been taken
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event header;
            std::memcpy(&header, buffer + at, sizeof header);
            FolderEvent event;
            event.watch = header.wd;
            // The name is padded with zeroes up to len, hence strnlen. Events about the folder
            // itself have no name.
            if (header.len) event.name.assign(buffer + at + sizeof header, strnlen(buffer + at + sizeof header, header.len));
            event.kinds = KindsOf(header.mask);
            if (event.kinds) events.push_back(std::move(event));
            // len includes the padding, so this lands on the next header.
            at += static_cast<ssize_t>(sizeof header + header.len);
        }
    }
}

}  // namespace

FolderNotifier::~FolderNotifier() { Close(); }

int FolderNotifier::Open() {
    if (inotifyFd_ >= 0) return 0;
    inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotifyFd_ >= 0 && wakeFd_ >= 0) return 0;
    // One of the two may have been opened; Close releases it and resets both, so Open can be tried
    // again.
    Close();
    return -1;
}

void FolderNotifier::Close() {
    if (inotifyFd_ >= 0) close(inotifyFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
    inotifyFd_ = wakeFd_ = -1;
}

int FolderNotifier::Watch(const char* folder) {
    if (inotifyFd_ < 0 || !folder || !*folder) return -1;
    // Adding a folder that is already watched returns the same watch number.
    int watch = inotify_add_watch(inotifyFd_, folder, kWatchedEvents);
    return watch >= 0 ? watch : -1;
}

void FolderNotifier::Unwatch(int watch) {
    if (inotifyFd_ >= 0 && watch >= 0) inotify_rm_watch(inotifyFd_, watch);
}

void FolderNotifier::Wake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    // A counter that is already set wakes the waiter all the same.
    [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
}

// Returns 1 when something was ready, 0 on timeout and -1 on failure. Events are appended to the
// vector, which is not cleared.
int FolderNotifier::Wait(int timeoutMs, std::vector<FolderEvent>& events, bool& woken) {
    woken = false;
    if (inotifyFd_ < 0) return -1;
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
    int ready = poll(fds, 2, timeoutMs);
    // A signal ends the wait early and looks like a timeout to the caller.
    if (ready < 0) return errno == EINTR ? 0 : -1;
    if (ready == 0) return 0;
    if (fds[0].revents & POLLIN) {
        // Reading resets the counter, so several Wake calls before this point count as one, and a
        // Wake sent before Wait is not lost.
        uint64_t count = 0;
        [[maybe_unused]] ssize_t got = read(wakeFd_, &count, sizeof count);
        woken = true;
    }
    if (fds[1].revents & POLLIN) ReadEvents(inotifyFd_, events);
    return 1;
}
