/*
 * Reports new files in the watched folders once nothing seems to write to them any more. AddWatch
 * notes the names already present as known and starts the thread with the first folder. The thread
 * loops in Run: it waits for events, TakeEvents applies them to the slots, and ScanFolder lists
 * changed folders and picks out the complete names. A name thus goes from pending to known and is
 * then passed to OnNewFile with the lock released. Stop ends the thread before it clears the
 * slots, and AddWatch can then start afresh.
 */
#include "gui/folder_watcher.h"

#include "core/host/logger.h"
#include "gui/gui_calls.h"
#include "gui/watch_entries.h"
#include "platform/monotonic_clock.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// Without a new name to wait for, the thread still looks at its stop flag this often.
constexpr int kIdleWaitMs = 1000;
// While names wait to be complete, they are looked at this often...
constexpr int kPendingStepMs = 200;
// ...and a name is complete once nobody has it open and nothing about it changed for this long.
constexpr int64_t kQuietMs = 500;
// A new sub-folder's tree is read this far for its signature.
constexpr int kTreeEntryLimit = 10000;
// The new folder itself is read at depth 1, so the contents of folders at depth 8 still count, but
// nothing below them.
constexpr int kTreeDepthLimit = 8;

// The root folder already ends in a separator, so "/" and "a" give "/a", not "//a".
std::string ChildPath(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// Lets "/in" and "/in//" find the same slot. A lone "/" is kept, since an empty text would no
// longer name the root.
std::string WithoutTrailingSeparators(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Spreads each value over many bits, so that small differences in size or time do not cancel out
// when values are combined.
uint64_t Mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    return value;
}

// The inode number is part of it, so a file replaced by another of the same size and time still
// counts as changed.
uint64_t StatSignature(const struct stat& st) {
    const uint64_t mtime = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ULL + st.st_mtim.tv_nsec;
    return Mix(static_cast<uint64_t>(st.st_size) ^ Mix(mtime) ^ Mix(st.st_ino + 1));
}

// An order-free sum over the tree, so that any file added, grown or touched changes it.
void AddTreeSignature(const std::string& folder, int depth, int& entries, uint64_t& signature) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        // The count is shared by the whole recursion, so the limit holds for the tree and not for
        // each folder. Leaving by break still closes the directory.
        if (++entries > kTreeEntryLimit) break;
        const std::string path = ChildPath(folder, e->d_name);
        struct stat st;
        // lstat looks at a link itself and not at its target, so a link back to a parent folder
        // cannot send the recursion round in circles. An entry that has vanished since it was read
        // is passed over.
        if (lstat(path.c_str(), &st) != 0) continue;
        signature += Mix(StatSignature(st) ^ std::hash<std::string_view>()(e->d_name));
        if (S_ISDIR(st.st_mode) && depth < kTreeDepthLimit) AddTreeSignature(path, depth + 1, entries, signature);
    }
    closedir(dir);
}

// 0 when the entry is gone.
uint64_t EntrySignature(const std::string& path, bool isDir) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    // The lowest bit is set so that a present entry never gives 0, which is kept for a missing
    // one.
    uint64_t signature = StatSignature(st) | 1;
    if (isDir) {
        int entries = 0;
        AddTreeSignature(path, 1, entries, signature);
        // Set again, because adding the tree may have cleared the bit.
        signature |= 1;
    }
    return signature;
}

bool MatchesAny(std::string_view name, std::string_view patterns) {
    while (true) {
        // For "*.mkv|*.mp4" the first round tries "*.mkv" and the second "*.mp4". With no bar
        // left, substr takes the rest of the text and the loop ends after it.
        const size_t bar = patterns.find('|');
        if (MatchesWildcard(name, patterns.substr(0, bar))) return true;
        if (bar == std::string_view::npos) return false;
        patterns.remove_prefix(bar + 1);
    }
}

void LogNotWatched(const char* folder, const char* why) {
    Logger().Log(std::string("Folder not watched (") + why + "): " + folder);
}

}  // namespace

// The derived part is already destroyed when this runs. A class that overrides OnNewFile must
// therefore call Stop earlier, in its own destructor, or the thread could still call into it.
CFolderWatcher::~CFolderWatcher() { Stop(); }

bool CFolderWatcher::OnNewFile(const char*, const char*) { return true; }

std::string CFolderWatcher::PatternText(int slot) const {
    std::lock_guard<std::mutex> lock(slotsMutex_);
    return slot >= 0 && slot < folderCount_ ? slots_[slot].patterns : std::string();
}

int CFolderWatcher::AddWatch(const char* folderText, const char* patternText) {
    if (!folderText || !*folderText) return -1;
    const std::string folder = WithoutTrailingSeparators(folderText);
    const std::string pattern = patternText && *patternText ? patternText : "*.*";
    std::unique_lock<std::mutex> lock(slotsMutex_);
    // Folder names are compared exactly: "In" and "in" are two folders here.
    for (int i = 0; i < folderCount_; ++i) {
        Slot& slot = slots_[i];
        if (slot.folder != folder) continue;
        // A folder that is already watched keeps its slot and its known names; only the pattern is
        // added.
        if (slot.patterns.find(pattern) == std::string::npos) slot.patterns += "|" + pattern;
        return i;
    }
    if (folderCount_ == kMaxFolders) {
        LogNotWatched(folder.c_str(), "four folders are watched already");
        return -1;
    }
    if (notifier_.Open() != 0) {
        LogNotWatched(folder.c_str(), "the system gives no change notifications");
        return -1;
    }
    const int watch = notifier_.Watch(folder.c_str());
    if (watch < 0) {
        LogNotWatched(folder.c_str(), std::strerror(errno));
        return -1;
    }
    Slot& slot = slots_[folderCount_];
    slot.folder = folder;
    slot.patterns = pattern;
    slot.watch = watch;
    // The listing comes after the watch has begun. A name that arrives in between is then either
    // listed as known or still comes as an event; in the other order it could be missed by both.
    for (std::string& name : MatchingNames(slot, true)) slot.known.insert(std::move(name));
    // Raised last, when the slot is complete. The failures above return before this, so they leave
    // the slot free.
    const int index = folderCount_++;
    lock.unlock();
    if (!thread_.joinable()) {
        // An earlier Stop leaves both flags set. Without this reset, Run would end at once and the
        // next Stop would not wait for it.
        stopping_ = false;
        exited_ = false;
        thread_ = std::thread(&CFolderWatcher::Run, this);
        // Named here rather than by the thread itself, so that the name is there when AddWatch returns.
        pthread_setname_np(thread_.native_handle(), "folder-watcher");
    }
    return index;
}

// The caller must hold slotsMutex_. A folder that cannot be opened gives an empty list, the same
// as one without a match.
std::vector<std::string> CFolderWatcher::MatchingNames(const Slot& slot, bool firstPatternOnly) const {
    std::vector<std::string> names;
    const std::string_view patterns =
        firstPatternOnly ? std::string_view(slot.patterns).substr(0, slot.patterns.find('|')) : std::string_view(slot.patterns);
    DIR* dir = opendir(slot.folder.c_str());
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (MatchesAny(e->d_name, patterns)) names.emplace_back(e->d_name);
    }
    closedir(dir);
    return names;
}

// Called with slotsMutex_ held. The events must be taken in the order they came, because opens and
// closes are counted against each other.
void CFolderWatcher::TakeEvents(const std::vector<FolderEvent>& events, int64_t now) {
    for (const FolderEvent& event : events) {
        for (int i = 0; i < folderCount_; ++i) {
            Slot& slot = slots_[i];
            if (event.kinds & FolderEventsLost) {
                // What the lost events said is unknown: list again, and trust only the quiet time.
                slot.changed = true;
                // The open count goes back to 0, since a lost close would otherwise keep the name
                // waiting for good. The signature stays, so a change made meanwhile is still
                // noticed.
                for (auto& [name, pending] : slot.pending) pending = PendingName{pending.isDir, 0, pending.signature, now};
                continue;
            }
            if (event.watch != slot.watch) continue;
            // An event without a name is about the watched folder itself.
            if (event.name.empty()) {
                if (event.kinds & FolderGone) {
                    Logger().Log("Watched folder removed; it is no longer watched: " + slot.folder);
                    // The slot stays in its place, so the numbers AddWatch returned for other
                    // folders remain right.
                    slot.watch = -1;
                    slot.pending.clear();
                }
                continue;
            }
            auto found = slot.pending.find(event.name);
            if ((event.kinds & FolderEntryAdded) && found == slot.pending.end() && !slot.known.contains(event.name) &&
                MatchesAny(event.name, slot.patterns)) {
                const bool isDir = event.kinds & FolderEntryIsDir;
                // The signature starts at 0, which no present entry has, so the first look always
                // counts as a change and starts the quiet time.
                found = slot.pending.emplace(event.name, PendingName{isDir, 0, 0, now}).first;
            }
            if (event.kinds & FolderEntryAdded) slot.changed = true;
            if (found == slot.pending.end()) continue;
            PendingName& pending = found->second;
            if (event.kinds & FolderEntryRemoved) {
                slot.pending.erase(found);
                continue;
            }
            // A folder's own opens are our listing's; its contents count through its signature.
            if (!pending.isDir) {
                if (event.kinds & FolderEntryOpened) ++pending.openCount;
                // A close may belong to an open from before the name was pending. Counting it
                // would give -1, and the test for 0 in TakeCompleteNames would then fail.
                if ((event.kinds & FolderEntryClosed) && pending.openCount > 0) --pending.openCount;
                pending.quietSinceMs = now;
            }
        }
    }
}

// Needs slotsMutex_ held. A name is complete with no open left and 500 ms without change: if the
// last change was seen at 1000, looks at 1200 and 1400 keep it waiting and the one at 1600 takes
// it.
std::vector<std::string> CFolderWatcher::TakeCompleteNames(Slot& slot, int64_t now) {
    std::vector<std::string> complete;
    for (auto it = slot.pending.begin(); it != slot.pending.end();) {
        PendingName& pending = it->second;
        const uint64_t signature = EntrySignature(ChildPath(slot.folder, it->first), pending.isDir);
        if (!signature) {
            it = slot.pending.erase(it);
            continue;
        }
        if (signature != pending.signature) {
            pending.signature = signature;
            pending.quietSinceMs = now;
        }
        if (pending.openCount == 0 && now - pending.quietSinceMs >= kQuietMs) {
            complete.push_back(it->first);
            // Copied to known before the erase, which destroys the name the iterator points to.
            slot.known.insert(it->first);
            it = slot.pending.erase(it);
        } else {
            ++it;
        }
    }
    return complete;
}

void CFolderWatcher::ScanFolder(int index) {
    std::unique_lock<std::mutex> lock(slotsMutex_);
    if (index < 0 || index >= folderCount_) return;
    Slot& slot = slots_[index];
    const int64_t now = NowMs();
    if (slot.changed) {
        slot.changed = false;
        for (std::string& name : MatchingNames(slot, false)) {
            if (slot.known.contains(name) || slot.pending.contains(name)) continue;
            struct stat st;
            const bool isDir = lstat(ChildPath(slot.folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            // Names found by listing start like those from events, with no opens counted, so they
            // too must pass the quiet time.
            slot.pending.emplace(std::move(name), PendingName{isDir, 0, 0, now});
        }
    }
    const std::vector<std::string> names = TakeCompleteNames(slot, now);
    // Folder and names are copies, so the report needs no lock. OnNewFile may then take its time
    // without holding up AddWatch or PatternText.
    const std::string folder = slot.folder;
    lock.unlock();
    Report(folder, names);
}

void CFolderWatcher::Report(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Checked before each name, so Stop waits for one running report at most. The names left
        // over are dropped.
        if (stopping_) return;
        OnNewFile(folder.c_str(), name.c_str());
    }
}

bool CFolderWatcher::AnyPending() const {
    std::lock_guard<std::mutex> lock(slotsMutex_);
    // A changed folder that is not yet listed counts too, so the thread comes back after the short
    // wait.
    return std::any_of(slots_, slots_ + folderCount_, [](const Slot& slot) { return !slot.pending.empty() || slot.changed; });
}

void CFolderWatcher::Run() {
    std::vector<FolderEvent> events;
    while (!stopping_) {
        events.clear();
        bool woken = false;
        // AnyPending has released the lock before the wait begins, so AddWatch can get in while
        // the thread sleeps.
        if (notifier_.Wait(AnyPending() ? kPendingStepMs : kIdleWaitMs, events, woken) < 0) {
            Logger().Log("The folder watcher cannot wait for changes; it stops");
            break;
        }
        if (stopping_) break;
        int count = 0;
        {
            std::lock_guard<std::mutex> lock(slotsMutex_);
            TakeEvents(events, NowMs());
            // Read under the lock; a folder added during this round is first scanned in the next
            // one.
            count = folderCount_;
        }
        for (int i = 0; i < count && !stopping_; ++i) ScanFolder(i);
    }
    // Set last, on both ways out of the loop, because Stop waits for it before joining.
    exited_ = true;
}

void CFolderWatcher::Stop() {
    if (thread_.joinable()) {
        // The flag must be set before the wake, so that the woken thread sees it and does not go
        // back to waiting.
        stopping_ = true;
        notifier_.Wake();
        // A report may be waiting for the GUI thread, so the GUI thread keeps its calls moving.
        WaitPumping([this] { return exited_.load(); }, -1);
        thread_.join();
    }
    // The thread has ended by now, so no scan can meet a half-cleared slot. This part also runs
    // when no thread was started, which lets StartWatching call Stop first every time.
    std::lock_guard<std::mutex> lock(slotsMutex_);
    for (int i = 0; i < folderCount_; ++i) {
        notifier_.Unwatch(slots_[i].watch);
        slots_[i] = Slot();
    }
    folderCount_ = 0;
    notifier_.Close();
}
