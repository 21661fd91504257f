/*
 * Drives the list control that shows the queue: it builds the columns, writes rows from tasks and
 * turns the control's events into commands and refresh requests. rowTasks_ runs parallel to the
 * control's rows, so the two are changed together, and a row index is the link from a click or
 * check box to its task. Queue changes come in through UpdateRow and Refill, while SyncCheckStates
 * carries the check boxes back into the tasks' skip flags. The control is looked up at each use,
 * and methods that need it do nothing or give an empty answer without it.
 */
#include "gui/file_list.h"

#include "core/files/file_types.h"
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/tasks/task_queue.h"
#include "gui/file_list_cells.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"
#include "gui/menu.h"
#include "gui/refresh_request.h"
#include "gui/resource_ids.h"
#include "gui/startup_state.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <wx/listctrl.h>

#include <algorithm>

namespace {

struct ColumnInfo {
    const char* titleKey;
    int width;
};
// A column's place in this table is its index everywhere else, in the cells WriteCells takes from
// BuildRowCells and in the numbers SetFileOfSelected accepts, so a change of order has to be made
// there too.
constexpr ColumnInfo kColumns[kFileListColumns] = {
    {"fl_name", 200}, {"fl_size", 55},   {"fl_duration", 55}, {"fl_state", 60},   {"fl_speed", 50},
    {"fl_type", 130}, {"fl_group", 50},  {"fl_preset", 160},  {"fl_path", 160},   {"fl_destdir", 160},
};
constexpr int kPlayCommand = 40014;

wxString Text(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

CFileList& TheFileList() {
    static CFileList list;
    return list;
}

// A task can hold a job while still Ready (a worker is starting it), so the jobs are looked at themselves.
bool QueueIsIdle() {
    if (AppHost().runningWorkers != 0 || AppHost().parallelWorkers != 0) return false;
    QueueSnapshot queue;
    return std::ranges::none_of(queue.tasks(), [](const Task* task) { return task->job != nullptr; });
}

bool CFileList::Open(CWindow* parent, int dialogId) {
    if (hwnd) return false;
    TranslateStateNames();
    if (!CreateDialog(&ProgramModule(), dialogId, parent)) return false;
    StartWatching();
    hwnd->Show();
    return true;
}

// Null while there is no window, and also when the control with that id is of another class, so
// callers test the result.
wxListCtrl* CFileList::List() const { return hwnd ? dynamic_cast<wxListCtrl*>(hwnd->FindWindow(FileListControl)) : nullptr; }

bool CFileList::OnInit() {
    wxListCtrl* list = List();
    if (!list) return false;
    // Counts the columns really inserted. If an insertion fails the loop stops, and WriteCells
    // then stays within those that exist.
    columns_ = 0;
    for (const ColumnInfo& column : kColumns) {
        const char* title = GuiText(column.titleKey);
        // A title without a text is shown as its key.
        if (list->InsertColumn(columns_, wxString::FromUTF8(*title ? title : column.titleKey), wxLIST_FORMAT_LEFT,
                               column.width) < 0)
            break;
        ++columns_;
    }
    list->EnableCheckBoxes(true);
    // The position the template gave becomes the left and top margin that OnSize keeps, so it has
    // to be read before the OnSize call below.
    listX_ = list->GetPosition().x;
    listY_ = list->GetPosition().y;
    // Other keys are skipped on, or the control would lose its own handling of them, such as
    // moving with the arrows.
    list->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& event) {
        if (event.GetKeyCode() == WXK_DELETE) OnDeleteKey();
        else event.Skip();
    });
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnRowActivated(); });
    // The clicked row is made current before the menu opens, so currentTask already names it when
    // a command is chosen.
    list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& event) {
        OnRowClick(static_cast<int>(event.GetIndex()));
        OnRowRightClick();
    });
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        OnRowClick(static_cast<int>(event.GetIndex()));
        event.Skip();
    });
    OnSize(hwnd->GetClientSize().x, hwnd->GetClientSize().y);
    Refill();
    return true;
}

bool CFileList::OnSize(int width, int height) {
    // Clamped at 0, since a window smaller than the margin would give a negative size, and wx
    // reads -1 as a default rather than a length.
    if (wxListCtrl* list = List()) list->SetSize(listX_, listY_, std::max(width - listX_, 0), std::max(height - listY_, 0));
    return false;
}

bool CFileList::OnClose() {
    // The check boxes hold the latest choice, so they are read back while the rows still exist.
    // rowTasks_ is then emptied along with the control.
    SyncCheckStates();
    if (wxListCtrl* list = List()) list->DeleteAllItems();
    rowTasks_.clear();
    return true;
}

bool CFileList::OnClicked(int id, int code, WindowHandle control) { return owner ? owner->OnClicked(id, code, control) : false; }

bool CFileList::OnMenuCommand(int id) { return owner ? owner->OnMenuCommand(id) : false; }

int CFileList::RowCount() const {
    wxListCtrl* list = List();
    return list ? list->GetItemCount() : 0;
}

int CFileList::FocusedRow() const {
    wxListCtrl* list = List();
    return list ? static_cast<int>(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED)) : -1;
}

std::string CFileList::CellText(int row, int column) const {
    wxListCtrl* list = List();
    if (!list || row < 0 || row >= list->GetItemCount()) return {};
    return std::string(list->GetItemText(row, column).utf8_str());
}

bool CFileList::IsRowChecked(int row) const {
    wxListCtrl* list = List();
    return list && row >= 0 && row < list->GetItemCount() && list->IsItemChecked(row);
}

void CFileList::SetRowChecked(int row, bool checked) {
    if (wxListCtrl* list = List(); list && row >= 0 && row < list->GetItemCount()) list->CheckItem(row, checked);
}

void CFileList::SelectRow(int row, bool select) {
    wxListCtrl* list = List();
    if (!list || row < 0 || row >= list->GetItemCount()) return;
    // The last argument is the mask: only the selected bit changes, and the focus stays where it
    // was.
    list->SetItemState(row, select ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    if (select && static_cast<size_t>(row) < rowTasks_.size()) currentTask = rowTasks_[row];
}

int CFileList::NextSelectedRow(int start) {
    wxListCtrl* list = List();
    // The search begins after the given row, so start - 1 lets start itself match. Once the answer
    // was -1, the next negative start searches from the top again, which lets a caller loop with
    // -1 until it gets -1.
    long from = start < 0 ? lastSelected_ : start - 1;
    long row = list ? list->GetNextItem(from, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
    lastSelected_ = static_cast<int>(row);
    return lastSelected_;
}

std::vector<int> CFileList::SelectedRows() const {
    std::vector<int> rows;
    wxListCtrl* list = List();
    for (long row = -1; list && (row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) >= 0;)
        rows.push_back(static_cast<int>(row));
    return rows;
}

void CFileList::WriteCells(int row, Task* task) {
    wxListCtrl* list = List();
    if (!list) return;
    // A task showing progress gets only its state and speed cells rewritten, which keeps frequent
    // updates cheap; an empty speed text leaves the old one standing.
    if (ShowsProgress(*task)) {
        if (columns_ > ColumnState) list->SetItem(row, ColumnState, Text(ProgressCellText(task->progress)));
        std::string speed = SpeedCellText(*task);
        if (!speed.empty() && columns_ > ColumnSpeed) list->SetItem(row, ColumnSpeed, Text(speed));
        return;
    }
    const char* source = task->source.str();
    // The size is looked up when first needed and kept in the task. Network sources and audio CD
    // tracks are left out, and a result of 0 is asked for again at the next full write.
    if (task->size == 0 && !IsNetworkPath(source) && (!task->fileType || task->fileType->formatId != FormatAudioCdTrack))
        task->size = static_cast<int32_t>(GetFileKB(source));
    RowCells cells = BuildRowCells(*task);
    for (int column = 0; column < columns_; ++column)
        if (!list->SetItem(row, column, Text(cells[column]))) break;
}

void CFileList::AppendRow(Task* task) {
    wxListCtrl* list = List();
    if (!list) return;
    long row = list->InsertItem(list->GetItemCount(), wxString());
    list->CheckItem(row, (task->flags & TaskSkip) == 0);
    // Pushed in the same step as the inserted row, so that index n means the same task in both.
    rowTasks_.push_back(task);
    WriteCells(static_cast<int>(row), task);
}

void CFileList::RebuildRows(const std::vector<Task*>& tasks) {
    wxListCtrl* list = List();
    rowTasks_.clear();
    if (!list) return;
    // Drawing is held back until Thaw, so a long queue does not flicker row by row.
    list->Freeze();
    list->DeleteAllItems();
    for (Task* task : tasks) AppendRow(task);
    list->Thaw();
}

void CFileList::Refill() {
    if (!IsGuiThread()) {
        SendToGui([this] { Refill(); });
        return;
    }
    QueueSnapshot snapshot;
    const std::vector<Task*>& tasks = snapshot.tasks();
    // The pointer is only compared, not followed: a task that left the queue may be gone, and
    // currentTask must not outlive it.
    if (currentTask && std::find(tasks.begin(), tasks.end(), currentTask) == tasks.end()) currentTask = nullptr;
    RebuildRows(tasks);
}

bool CFileList::RowsShowQueue(const QueueSnapshot& snapshot) {
    // Compares pointers in order, so a move counts as a change too: rows A, B against a queue B, A
    // are refilled and the caller is told to stop.
    if (snapshot.tasks() == rowTasks_) return true;
    Refill();
    return false;
}

void CFileList::UpdateRow(Task* task) {
    // The control is the GUI thread's; a row is only looked up by its pointer before the queue vouches for it.
    if (!IsGuiThread()) {
        SendToGui([this, task] { UpdateRow(task); });
        return;
    }
    if (!task || !List()) return;
    auto at = std::find(rowTasks_.begin(), rowTasks_.end(), task);
    // The task must hold the same place in the rows and in the queue. One that is new to the rows,
    // or moved from 2 to 4, causes a refill, which writes its cells as well.
    if (at == rowTasks_.end() || GetTaskIndex(task) != at - rowTasks_.begin()) {
        Refill();
        return;
    }
    WriteCells(static_cast<int>(at - rowTasks_.begin()), task);
}

void CFileList::SyncCheckStates() {
    QueueSnapshot snapshot;
    // On a mismatch the boxes may belong to other tasks, so no flag is touched, and the refill
    // sets the boxes from the flags.
    if (!RowsShowQueue(snapshot)) return;
    for (size_t row = 0; row < rowTasks_.size(); ++row) {
        if (IsRowChecked(static_cast<int>(row))) rowTasks_[row]->flags &= ~uint32_t(TaskSkip);
        else rowTasks_[row]->flags |= TaskSkip;
    }
}

void CFileList::ScrollBy(int pixels) {
    if (wxListCtrl* list = List()) list->ScrollList(0, pixels);
}

void CFileList::ShowQueuedCount() {
    // Without its window (the drop box shows none) the list's rows are the queue's tasks.
    const size_t rows = List() ? static_cast<size_t>(RowCount()) : QueueSnapshot().tasks().size();
    std::string text = FormatInt(static_cast<int64_t>(rows)) + " queued";
    SendHostEvent(HostEvent::TaskStateChanged, 0, HostArg(text.c_str()));
}

void CFileList::OnDeleteKey() {
    if (!QueueIsIdle() || RowCount() == 0) return;
    RemoveSelected();
    // Announced after the removal, so the text gives the number of rows left.
    ShowQueuedCount();
    RequestGuiRefresh(0, 0);
}

void CFileList::OnRowActivated() {
    // Playing is left to the owner's menu command; without an owner only the refresh is requested.
    if (owner) owner->OnMenuCommand(kPlayCommand);
    RequestGuiRefresh(0, 0);
}

void CFileList::OnRowRightClick() {
    std::unique_ptr<Menu> menu = LoadMenuResource(&ProgramModule(), MenuFileList);
    if (!menu) return;
    TranslateMenu(menu.get());
    TrackPopup(menu.get(), -1, -1);
}

void CFileList::OnRowClick(int row) {
    // A negative row falls back to the focused one and then to row 0. In an empty list row 0 fails
    // the size check, so currentTask stays as it is.
    if (row < 0) row = FocusedRow();
    if (row < 0) row = 0;
    if (static_cast<size_t>(row) >= rowTasks_.size()) return;
    Task* task = rowTasks_[row];
    currentTask = task;
    RequestGuiRefresh(task->state == TaskState::Encoding ? 1 : 2, 0);
    if (task->fileType && task->fileType->formatId == FormatImage)
        SendHostEvent(HostEvent::ImageSequenceSelected, HostArg(task->source.str()));
}
