// The task list as the folder watcher: it watches the folders of the
// preference and queues the files the watcher reports. Reports arrive on the
// watcher's thread and are queued on the GUI thread, so they never overlap
// with the user's edits of the queue and the watcher never waits for the GUI.
#include "gui/file_list.h"

#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/gui_calls.h"
#include "gui/watch_entries.h"

#include <algorithm>

void CFileList::StartWatching() {
    Stop();
    const char* list = GetPrefString("overall.automation.watchFolders");
    for (const std::string& text : SplitWatchList(list ? list : "")) {
        const WatchEntry entry = SplitWatchEntry(text);
        AddWatch(entry.folder.c_str(), entry.pattern.c_str());
    }
}

bool CFileList::OnNewFile(const char* folder, const char* name) {
    std::string path = folder;
    if (!path.ends_with('/')) path += '/';
    path += name;
    PostToGui([this, path = std::move(path)] { QueueWatchedFile(path); });
    return true;
}

// Paths are compared exactly: "a.mkv" and "A.mkv" are two files here.
void CFileList::QueueWatchedFile(const std::string& path) {
    {
        QueueSnapshot queue;
        if (std::ranges::any_of(queue.tasks(), [&](const Task* task) { return path == task->source.str(); })) return;
    }
    AddFile(path.c_str(), nullptr, 0, 0);
}
