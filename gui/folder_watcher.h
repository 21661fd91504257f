// CFolderWatcher: up to four watched folders, each with its file patterns
// joined by '|', and one thread that waits for their change notifications.
// When a folder changes it is listed again, and every name that matches one
// of its patterns and that it has not known before is reported (OnNewFile)
// once the file is complete: nobody has it open any more and it has not
// changed for a moment (a sub-folder: its contents have stopped changing).
// Names present when the folder was added, and names reported, are known
// for as long as the folder is watched, so a deleted file created again is
// not reported again; a renamed file is reported under its new name.
//
// AddWatch and Stop are called on one thread (the GUI thread); ScanFolder
// and OnNewFile run on the watcher thread. Stop ends the thread, which never
// waits for the caller of Stop, and a report under way finishes first.
#pragma once

#include "platform/folder_notifier.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

class CFolderWatcher {
public:
    static constexpr int kMaxFolders = 4;

    CFolderWatcher() = default;
    virtual ~CFolderWatcher();
    CFolderWatcher(const CFolderWatcher&) = delete;
    CFolderWatcher& operator=(const CFolderWatcher&) = delete;

    // The slot watching the folder, or -1: all slots in use, or no
    // notifications for the folder (missing, no folder, no access).
    int AddWatch(const char* folder, const char* pattern);
    // Lists the slot's folder and reports its new names that are complete.
    void ScanFolder(int slot);
    void Stop();

    int watchedFolders() const { return folderCount_; }
    // The slot's patterns joined by '|'; empty for a free slot.
    std::string PatternText(int slot) const;

protected:
    // A new name (folder, name) on the watcher thread; the default does nothing.
    virtual bool OnNewFile(const char* folder, const char* name);

private:
    // A new name waiting until it is complete.
    struct PendingName {
        bool isDir = false;
        int openCount = 0;         // opens seen less closes seen
        uint64_t signature = 0;    // size and change time (of the tree, for a folder)
        int64_t quietSinceMs = 0;  // the last sign of a writer
    };
    struct Slot {
        std::string folder;
        std::string patterns;  // joined by '|'
        int watch = -1;
        std::unordered_set<std::string> known;
        std::map<std::string, PendingName> pending;  // name order: reports in name order
        bool changed = false;
    };

    void Run();
    void TakeEvents(const std::vector<FolderEvent>& events, int64_t now);
    // Names of the folder that match the slot's patterns ("." and ".." left out).
    std::vector<std::string> MatchingNames(const Slot& slot, bool firstPatternOnly) const;
    // Moves the slot's complete names to known and returns them.
    std::vector<std::string> TakeCompleteNames(Slot& slot, int64_t now);
    void Report(const std::string& folder, const std::vector<std::string>& names);
    bool AnyPending() const;

    FolderNotifier notifier_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> exited_{false};
    // Guards the slots: the thread holds it while it scans, never while it waits or reports.
    mutable std::mutex slotsMutex_;
    Slot slots_[kMaxFolders];
    int folderCount_ = 0;
};
