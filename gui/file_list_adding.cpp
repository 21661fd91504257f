// The task list's adding operations: single files, folders, playlists and
// cue sheets, and the Add Files dialog.
#include "gui/file_list.h"

#include "core/files/file_types.h"
#include "core/files/path_text.h"
#include "core/files/subtitle_beside.h"
#include "core/host/logger.h"
#include "core/job/task_scan.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/cue_sheet.h"
#include "core/tasks/playlist_text.h"
#include "core/tasks/queue_folder_walk.h"
#include "core/tasks/task_queue.h"
#include "gui/gui_strings.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <wx/filedlg.h>

namespace {

// A playlist or cue sheet larger than this is no list of files; it is not read.
constexpr int64_t kLargestListFile = 16 << 20;

// The text of a playlist or cue sheet; false (with a log line) when it cannot or should not be read.
bool ReadListFile(const char* path, std::string& text) {
    // Asked before loading, so an oversized file is not brought into memory. The limit is 16777216
    // bytes, and a file of exactly that size is still read.
    int64_t bytes = GetFileBytes(path);
    if (bytes > kLargestListFile) {
        Logger().Log(std::string("Not read as a list of files (") + FormatInt(bytes) + " bytes): " + path);
        return false;
    }
    return LoadTextFile(path, text) > 0;
}

void LogUnqueued(const char* path, size_t left) {
    if (left) Logger().Log(FormatInt(static_cast<long long>(left)) + " entries of " + path + " not queued: the task table is full");
}

}  // namespace

// Takes the task over: it ends up in the queue, or it is freed here and null comes back, after
// which the caller must not use it.
Task* CFileList::FinishNewTask(Task* task, const char* alias, int track, int chapter) {
    task->track = static_cast<uint16_t>(track);
    task->chapter = static_cast<uint16_t>(chapter);
    SetString(&task->alias, alias);
    QueueSnapshot before;
    // Compared before the append, because afterwards the queue is one task longer than the rows.
    // If they matched, one new row is enough; otherwise the whole list is rebuilt.
    const bool rowsCurrent = before.tasks() == rowTasks_;
    if (AppendTask(task) < 0) {
        task->Free();
        return nullptr;
    }
    ++queuedCount_;
    if (rowsCurrent) AppendRow(task);
    else Refill();
    return task;
}

// Sorts the path by kind. A folder goes to AddFolder, which calls back here for each file it
// walks; playlists and cue sheets go to their own readers; anything else becomes a single task.
Task* CFileList::AddFile(const char* path, const char* alias, int track, int chapter) {
    if (!path || !*path) return nullptr;
    Task* added = nullptr;
    if (IsDirectory(path)) {
        AddFolder(path, true);
    } else {
        const FileTypeInfo& type = GetFileType(path);
        if (type.formatId == FormatM3uPlaylist || type.formatId == FormatPlaylist) {
            added = LoadPlaylist(path);
        } else if (type.formatId == FormatCueSheet) {
            added = AddCueSheet(path, alias, chapter);
        } else if (Task* task = AllocTask(path)) {
            // The subtitle search and the probe are for local files; a network source is queued
            // without either.
            if (!IsNetworkPath(path)) {
                std::string subtitle = FindSubtitleBeside(path);
                if (!subtitle.empty()) SetString(&task->subtitle, subtitle.c_str());
                // The row shows the duration; the quick probe leaves the player's pass to the first use.
                ScanTask(task, true);
            }
            added = FinishNewTask(task, alias, track, chapter);
        }
    }
    // With no row focused the first one is selected, which also sets currentTask.
    if (FocusedRow() < 0 && RowCount() > 0) SelectRow(0, true);
    ShowQueuedCount();
    return added;
}

Task* CFileList::AddCueSheet(const char* path, const char* alias, int chapter) {
    CCueSheet sheet;
    if (!ReadListFile(path, sheet.text)) return nullptr;
    // Set to the sheet's own path as a marker: if it is unchanged after Parse, the sheet named no
    // media file.
    sheet.audioPath = path;
    sheet.Parse();
    if (sheet.audioPath == path) {
        Logger().Log(std::string("The cue sheet names no media file: ") + path);
        return nullptr;
    }
    std::string media = sheet.audioPath;
    // When the named file is missing, the sheet's own name is tried with the media's extension:
    // /m/a.cue naming /m/b.wav falls back to /m/a.wav.
    if (!FileExist(media.c_str()))
        media = std::string(path).substr(0, ExtensionStart(path)) + std::string(media.substr(ExtensionStart(media)));
    // A pattern for the tracks: probed once, cloned for each of them and freed at the end, without
    // being queued itself.
    Task* parent = AllocTask(media.c_str());
    if (!parent) return nullptr;
    ScanTask(parent, false);
    Task* last = nullptr;
    for (int32_t n = 1; n <= sheet.maxTrack; ++n) {
        Task* track = parent->Clone(nullptr);
        if (!track) break;
        sheet.GetTrackInfo(n, track);
        if (!track->track) track->track = static_cast<uint16_t>(n);
        // A track without an end runs to the end of the media: with begin 200000 and a parent of
        // 240000 its duration is 40000. A begin past the end gives 0.
        if (!track->end) {
            track->end = parent->duration;
            track->duration = track->end > track->begin ? track->end - track->begin : 0;
        }
        // Shares the parent's size out by time: a span of 40000 in 240000 with size 60000 gets
        // 10000. The 64-bit span keeps the product, here 2400000000, from overflowing, and the
        // test avoids a division by zero.
        if (parent->duration > 0) {
            int64_t span = track->end > 0 ? track->end - track->begin : parent->duration - track->begin;
            track->size = static_cast<int32_t>(span * parent->size / parent->duration);
        }
        SetString(&track->discRoot, path);
        Task* queued = FinishNewTask(track, alias, n, chapter);
        // The failed clone is already freed by FinishNewTask; tracks queued before it stay.
        if (!queued) break;
        last = queued;
    }
    parent->Free();
    return last;
}

int CFileList::AddFolder(const char* folder, bool recursive) {
    if (scanning_ || !folder) return 0;
    scanning_ = true;
    // The result is the growth of this counter, not the number of files walked: a playlist of 5
    // entries and one plain file give 6.
    const int before = queuedCount_;
    // A file that queues nothing (an empty playlist, say) is passed by; only a full table ends the scan.
    WalkFolderFiles(folder, QueueFolderWalk(recursive ? -1 : 0), [this](const std::string& path) {
        AddFile(path.c_str(), nullptr, 0, 0);
        return FreeTaskSlots() > 0;
    });
    scanning_ = false;
    return queuedCount_ - before;
}

Task* CFileList::LoadPlaylist(const char* path) {
    std::string text;
    if (!ReadListFile(path, text)) return nullptr;
    PlaylistText list = ParsePlaylist(text, PathString(path).GetDir());
    if (list.skippedLines) Logger().Log(FormatInt(list.skippedLines) + " unreadable lines in " + path);
    Task* first = nullptr;
    size_t done = 0;
    for (const PlaylistEntry& entry : list.entries) {
        Task* task = AllocTask(entry.path.c_str());
        if (!task) break;
        task->duration = entry.duration;
        task->size = entry.size;
        // The table's own bits are never the playlist's to set or clear.
        task->flags |= entry.flags & ~uint32_t(TaskInUse | TaskVisited);
        task->track = entry.track;
        task->chapter = entry.chapter;
        task->begin = entry.begin;
        task->end = entry.end;
        if (!entry.discRoot.empty()) SetString(&task->discRoot, entry.discRoot.c_str());
        if (!entry.subtitle.empty()) SetString(&task->subtitle, entry.subtitle.c_str());
        task->cropLeft = entry.cropLeft;
        task->cropTop = entry.cropTop;
        task->cropWidth = entry.cropWidth;
        task->cropHeight = entry.cropHeight;
        if (!entry.outputFile.empty()) SetString(&task->destFile, entry.outputFile.c_str());
        if (!entry.preset.empty()) SetString(&task->preset, entry.preset.c_str());
        if (task->size <= 0 && !IsNetworkPath(task->source.str())) task->size = static_cast<int32_t>(GetFileKB(task->source.str()));
        // Appended directly rather than through FinishNewTask, so the rows are rebuilt once, by
        // the Refill at the end, and not touched for each entry. A refused task still belongs to
        // this loop and is freed.
        if (AppendTask(task) < 0) {
            task->Free();
            break;
        }
        ++queuedCount_;
        ++done;
        if (!first) first = task;
    }
    // With 10 entries and 7 queued, 3 are reported; the 7 stay in the queue.
    LogUnqueued(path, list.entries.size() - done);
    Refill();
    return first;
}

Task* CFileList::AddFilesDialog(WindowHandle owner) {
    wxString filters = "All Files (*.*)|*";
    for (int n = 0; n < kFileTypeCount; ++n) {
        const FileTypeInfo& type = GetFileTypeByIndex(n);
        // The first type with an empty extension ends the filters.
        if (!*type.extension) break;
        // wx expects label and pattern in turn, separated by '|': extension mp3 with description X
        // adds |X (mp3)|*.mp3.
        filters += wxString::FromUTF8((std::string("|") + type.description + " (" + type.extension + ")|*." + type.extension).c_str());
    }
    wxFileDialog dialog(owner ? owner : hwnd, wxString::FromUTF8(GuiText("menu_add_file")), wxString(), wxString(), filters,
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return nullptr;
    wxArrayString paths;
    dialog.GetPaths(paths);
    Task* last = nullptr;
    for (const wxString& path : paths) last = AddFile(path.utf8_str(), nullptr, 0, 0);
    return last;
}
