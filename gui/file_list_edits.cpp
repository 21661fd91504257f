// The task list's edits of the queue: states, removal, order, groups, and the
// preset or output file of the selected tasks. Each first checks that the
// rows still show the queue (else the list refills and nothing is changed).
#include "gui/file_list.h"

#include "core/files/file_types.h"
#include "core/host/host_event.h"
#include "core/tasks/task_queue.h"
#include "gui/file_list_cells.h"
#include "gui/gui_strings.h"

#include <wx/filedlg.h>
#include <wx/listctrl.h>

#include <algorithm>

namespace {

// The chosen path is written only after OK, so a cancelled dialog leaves the caller's text as it
// was.
bool ShowFileDialog(WindowHandle owner, const FileChoice& choice, std::string& chosen) {
    wxString initial = wxString::FromUTF8(choice.initial.c_str());
    wxFileDialog dialog(owner, wxString::FromUTF8(choice.title.c_str()), wxString(), initial,
                        wxString::FromUTF8(choice.filter.c_str()),
                        choice.save ? wxFD_SAVE : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return false;
    chosen = dialog.GetPath().utf8_str();
    return true;
}

// All file questions of the list go through this pointer. It starts as the real dialog, and
// SetFileChooser with null brings that back.
FileChooser g_chooser = ShowFileDialog;

// The filter is a row of label and pattern pairs split by '|'. A type with the description "Video"
// and the extension "mkv" adds "|Video (mkv)|*.mkv". The first type with an empty extension ends
// the list, so types after it are left out.
std::string AllFilesFilter() {
    std::string filters = "All Files (*.*)|*";
    for (int n = 0; n < kFileTypeCount; ++n) {
        const FileTypeInfo& type = GetFileTypeByIndex(n);
        if (!*type.extension) break;
        filters += std::string("|") + type.description + " (" + type.extension + ")|*." + type.extension;
    }
    return filters;
}

}  // namespace

void SetFileChooser(FileChooser chooser) { g_chooser = chooser ? chooser : ShowFileDialog; }

bool ChooseFile(WindowHandle owner, const FileChoice& choice, std::string& chosen) {
    return g_chooser(owner, choice, chosen);
}

void CFileList::SetRowStates(TaskState state, bool all) {
    QueueSnapshot snapshot;
    if (!RowsShowQueue(snapshot)) return;
    wxListCtrl* list = List();
    for (size_t row = 0; row < rowTasks_.size(); ++row) {
        if (!all && !(list->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)) continue;
        rowTasks_[row]->state = state;
        // The task gets its new state in any case; the cell is written only when the list has that
        // column.
        if (columns_ > ColumnState) list->SetItem(row, ColumnState, wxString::FromUTF8(StateCellName(static_cast<int32_t>(state))));
    }
}

// After a removal the same row number belongs to the row that moved up. If the removed row was the
// last, the new last row is taken: removing row 4 of 5 selects row 3. With no rows left the number
// becomes -1 and nothing is selected.
void CFileList::SelectRowAfterRemoval(int row) {
    if (row >= RowCount()) row = RowCount() - 1;
    if (row >= 0) SelectRow(row, true);
    if (wxListCtrl* list = List()) list->SetFocus();
}

void CFileList::RemoveByState(TaskState state) {
    if (!QueueIsIdle()) return;
    QueueSnapshot snapshot;
    if (!RowsShowQueue(snapshot)) return;
    // Cleared before the loop, because the current task may be among those freed below.
    currentTask = nullptr;
    int removedAt = -1;
    // Runs from the last row to the first, so that erasing a row does not shift the rows still to
    // be looked at.
    for (int row = static_cast<int>(rowTasks_.size()) - 1; row >= 0; --row) {
        Task* task = rowTasks_[row];
        if (task->state != state) continue;
        // The task must leave the queue before it is freed, else the queue would still lead to it.
        // The list row and the rowTasks_ entry go together, which keeps their numbers equal.
        task->Unlink();
        task->Free();
        List()->DeleteItem(row);
        rowTasks_.erase(rowTasks_.begin() + row);
        // As the walk goes downwards, this ends as the lowest removed row: 2 when rows 2 and 5 are
        // removed.
        removedAt = row;
    }
    if (removedAt >= 0) SelectRowAfterRemoval(removedAt);
}

void CFileList::RemoveSelected() {
    if (!QueueIsIdle()) return;
    QueueSnapshot snapshot;
    if (!RowsShowQueue(snapshot)) return;
    currentTask = nullptr;
    std::vector<int> rows = SelectedRows();
    // Goes backwards for the same reason as in RemoveByState. This needs SelectedRows to give the
    // rows in ascending order, as does the use of its first entry below.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        Task* task = rowTasks_[*row];
        task->Unlink();
        task->Free();
        List()->DeleteItem(*row);
        rowTasks_.erase(rowTasks_.begin() + *row);
    }
    if (!rows.empty()) SelectRowAfterRemoval(rows.front());
    ShowQueuedCount();
}

// False only means that the column has no file to choose. A stale list, a cancelled dialog and a
// finished change all give true.
bool CFileList::SetFileOfSelected(int column) {
    if (column != ColumnPreset && column != ColumnOutput) return false;
    QueueSnapshot snapshot;
    if (!RowsShowQueue(snapshot) || rowTasks_.empty()) return true;
    int focused = FocusedRow();
    // The dialog starts with the file of the focused row, or of the first row when none has the
    // focus. The reference is used only before the dialog opens, since the task may be gone
    // afterwards.
    const Task& shown = *rowTasks_[focused < 0 ? 0 : focused];
    FileChoice choice;
    if (column == ColumnPreset) {
        choice.title = GuiText("menu_set_preset");
        choice.filter = "Presets (*.xml)|*.xml";
        choice.initial = shown.preset.str();
    } else {
        choice.save = true;
        choice.title = GuiText("menu_set_out_file");
        choice.filter = AllFilesFilter();
        if (shown.flags & TaskFixedDest) choice.initial = shown.destFile.str();
    }
    std::string chosen;
    // A cancelled dialog keeps every task's file; clearing is its own choice.
    if (!g_chooser(hwnd, choice, chosen)) {
        bool anySet = false;
        for (int row : SelectedRows()) {
            const Task& task = *rowTasks_[row];
            // A preset counts when its text is not empty, an output file when its flag is set. If
            // no selected task has one, there is nothing to clear and no question is asked.
            anySet |= column == ColumnPreset ? task.preset && *task.preset.get() : (task.flags & TaskFixedDest) != 0;
        }
        const char* question = GuiText(column == ColumnPreset ? "clear_preset_question" : "clear_out_file_question");
        if (!anySet || !SendHostEvent(HostEvent::AskYesNo, HostArg(question))) return true;
        // From here on an empty path means that the file is to be cleared.
        chosen.clear();
    }
    // The dialogs run the event loop: the queue or the rows may have changed meanwhile.
    QueueSnapshot afterDialog;
    if (!RowsShowQueue(afterDialog)) return true;
    // The selection is read anew, because row numbers from before the dialog may now mean other
    // tasks.
    for (int row : SelectedRows()) {
        Task* task = rowTasks_[row];
        if (column == ColumnPreset) {
            SetString(&task->preset, chosen.empty() ? nullptr : chosen.c_str());
        } else if (chosen.empty()) {
            SetString(&task->destFile, nullptr);
            // Path and flag change together, since BuildRowCells shows the output file only while
            // the flag is set.
            task->flags &= ~uint32_t(TaskFixedDest);
        } else {
            SetString(&task->destFile, chosen.c_str());
            task->flags |= TaskFixedDest;
        }
        if (columns_ > column) List()->SetItem(row, column, wxString::FromUTF8(chosen.c_str()));
    }
    return true;
}

Task* CFileList::MoveRow(int from, int to) {
    if (from == to) return nullptr;
    QueueSnapshot snapshot;
    if (!RowsShowQueue(snapshot)) return nullptr;
    // A negative start means the focused row, or row 0 when none has the focus.
    if (from < 0) from = std::max(FocusedRow(), 0);
    const int rows = static_cast<int>(rowTasks_.size());
    if (from >= rows || to < 0 || to >= rows) return nullptr;
    Task* task = rowTasks_[from];
    // The task is taken out first, so the target counts rows without it. Moving B in A B C D to
    // row 3 leaves A C D and then gives A C D B.
    task->Unlink();
    InsertTask(task, to);
    Refill();
    SelectRow(to, true);
    return currentTask;
}

int CFileList::GroupSelected() {
    QueueSnapshot snapshot;
    if (!RowsShowQueue(snapshot)) return 0;
    std::vector<int> rows = SelectedRows();
    if (rows.empty()) return 0;
    // The group of the first selected row is taken over by the others. If it has none, the highest
    // group in use plus one is new: with groups 0, 2 and 5 the selection gets 6.
    int32_t group = rowTasks_[rows.front()]->group;
    if (!group) {
        for (Task* task : rowTasks_) group = std::max(group, task->group);
        ++group;
    }
    for (int row : rows) rowTasks_[row]->group = group;
    RebuildRows(snapshot.tasks());
    return static_cast<int>(rows.size());
}

int CFileList::UngroupSelected() {
    QueueSnapshot snapshot;
    if (!RowsShowQueue(snapshot)) return 0;
    std::vector<int> rows = SelectedRows();
    // Zero stands for no group. The returned count is that of the selected rows, whether or not
    // they had a group before.
    for (int row : rows) rowTasks_[row]->group = 0;
    RebuildRows(snapshot.tasks());
    return static_cast<int>(rows.size());
}
