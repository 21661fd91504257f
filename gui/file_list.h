// CFileList: the task list, the one window that shows the queue (one row per
// queued task, in queue order, ten columns, a check box per row that is
// clear for a skipped task) and the operations by which the user interface
// queues files and edits the queue. One object for the program (TheFileList);
// its window is dialog 251 inside the main window or 325 on its own.
//
// Rows carry no pointer of their own, but the list remembers which tasks it
// last showed: an edit of the rows first checks that the queue still holds
// exactly those tasks, and when another thread changed it meanwhile the list
// refills instead of acting on the wrong tasks. Removals act only while no
// task has a job and no queue worker runs. GUI thread only; UpdateRow and
// Refill called elsewhere go through the call queue.
#pragma once

#include "gui/dialog_window.h"
#include "gui/folder_watcher.h"

#include <cstdint>
#include <string>
#include <vector>

struct Task;
class QueueSnapshot;
class wxListCtrl;
class wxListEvent;
class wxKeyEvent;
enum class TaskState : int32_t;

// What the task list asks the user for a file: a preset to open or an output
// to save. The default shows the toolkit's file dialogs; tests install their own.
struct FileChoice {
    bool save = false;
    std::string title;
    std::string filter;  // wx wildcard list: "Presets (*.xml)|*.xml"
    std::string initial;
};
// True with the chosen path; false when the user cancelled.
using FileChooser = bool (*)(WindowHandle owner, const FileChoice& choice, std::string& chosen);
void SetFileChooser(FileChooser chooser);
// Asks through the installed chooser.
bool ChooseFile(WindowHandle owner, const FileChoice& choice, std::string& chosen);

class CFileList : public CDialogWindow, public CFolderWatcher {
public:
    // False when the window exists already.
    bool Open(CWindow* parent, int dialogId);

    bool OnInit() override;
    bool OnSize(int width, int height) override;
    bool OnClose() override;
    // Buttons and row-menu commands go to the parent window unchanged.
    bool OnClicked(int id, int code, WindowHandle control) override;
    bool OnMenuCommand(int id) override;

    // --- rows ---
    void SelectRow(int row, bool select);
    // The first selected row at or after start; a negative start continues
    // after the row it answered last. -1 when none.
    int NextSelectedRow(int start);
    // The row that has the focus, -1 for none.
    int FocusedRow() const;
    void UpdateRow(Task* task);
    void Refill();
    void SyncCheckStates();
    void ScrollBy(int pixels);
    int RowCount() const;
    // The text of one cell, for the windows that read the list.
    std::string CellText(int row, int column) const;
    bool IsRowChecked(int row) const;
    void SetRowChecked(int row, bool checked);
    void ShowQueuedCount();

    // --- adding ---
    // The last task queued, null when cancelled or nothing was queued.
    Task* AddFilesDialog(WindowHandle owner);
    // Queues a file, folder, playlist or cue sheet: the task made (a cue
    // sheet's last track, a playlist's first entry), null for a folder or when nothing was queued.
    Task* AddFile(const char* path, const char* alias, int track, int chapter);
    // The number of files queued; nothing while another folder scan runs.
    int AddFolder(const char* folder, bool recursive);
    Task* LoadPlaylist(const char* path);
    // How many tasks the adding operations have queued so far.
    int queuedCount() const { return queuedCount_; }

    // --- the folder watcher ---
    // Watches the folders of "overall.automation.watchFolders" afresh.
    void StartWatching();

    // --- edits of the selected rows ---
    void SetRowStates(TaskState state, bool all);
    void RemoveByState(TaskState state);
    void RemoveSelected();
    // Column 7 sets the preset, 9 the output file of the selected tasks; false for another column.
    bool SetFileOfSelected(int column);
    Task* MoveRow(int from, int to);
    int GroupSelected();
    int UngroupSelected();

    // --- the list control's events ---
    void OnDeleteKey();
    void OnRowActivated();
    void OnRowRightClick();
    void OnRowClick(int row);

    Task* currentTask = nullptr;

protected:
    // Hands the file to the GUI thread, which queues it unless a task has that source already.
    bool OnNewFile(const char* folder, const char* name) override;

private:
    void QueueWatchedFile(const std::string& path);
    wxListCtrl* List() const;
    // True when the rows show exactly the snapshot's tasks; otherwise the list refills.
    bool RowsShowQueue(const QueueSnapshot& snapshot);
    void AppendRow(Task* task);
    void WriteCells(int row, Task* task);
    void RebuildRows(const std::vector<Task*>& tasks);
    std::vector<int> SelectedRows() const;
    Task* FinishNewTask(Task* task, const char* alias, int track, int chapter);
    Task* AddCueSheet(const char* path, const char* alias, int chapter);
    void SelectRowAfterRemoval(int row);

    std::vector<Task*> rowTasks_;
    bool scanning_ = false;
    int lastSelected_ = -1;
    int listX_ = 0, listY_ = 0;
    int columns_ = 0;
    int queuedCount_ = 0;
};

CFileList& TheFileList();
// True while no task has a job and no queue worker runs: only then may tasks be removed.
bool QueueIsIdle();
// Registers the list's templates and menu (the first time) and installs its
// operations into the task-list hooks and the command services; before the main window.
void InstallTaskList();
