// The task list's resources, and its operations in the hooks that start-up,
// the core event handler, text commands and run control call.
#include "gui/command_services.h"
#include "gui/current_task.h"
#include "gui/dlg_add_track.h"
#include "gui/dlg_folder_watcher.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/resource_ids.h"
#include "gui/task_list_link.h"

#include "core/tasks/task.h"

#include <wx/listctrl.h>

namespace {

// The list covers the whole 400 by 230 child dialog. It has the same control id as the list in the
// queue manager, so a lookup by id works in either window.
constexpr ControlTemplate kFileListControls[] = {
    {.kind = ControlKind::ListView, .id = FileListControl, .x = 0, .y = 0, .width = 400, .height = 230},
};

// Buttons stand 2 units apart: the first ends at 4 + 44 = 48 and the next starts at 50. The list
// begins at 22, below the button row that ends at 18, and reaches 22 + 220 = 242, the dialog's
// height. Moving or resizing one entry means adjusting its neighbours and the dialog template.
constexpr ControlTemplate kQueueManagerControls[] = {
    {.kind = ControlKind::PushButton, .id = 40011, .text = "_menu_add_file", .x = 4, .y = 4, .width = 44, .height = 14},
    {.kind = ControlKind::PushButton, .id = 40012, .text = "_menu_add_dir", .x = 50, .y = 4, .width = 44, .height = 14},
    {.kind = ControlKind::PushButton, .id = 40295, .text = "_menu_add_dir_all", .x = 96, .y = 4, .width = 44, .height = 14},
    {.kind = ControlKind::PushButton, .id = 40377, .text = "_menu_add_folder_watcher", .x = 142, .y = 4, .width = 44, .height = 14},
    {.kind = ControlKind::PushButton, .id = 40071, .text = "_menu_add_track", .x = 188, .y = 4, .width = 44, .height = 14},
    {.kind = ControlKind::PushButton, .id = 40375, .text = "_menu_add_cap", .x = 234, .y = 4, .width = 44, .height = 14},
    {.kind = ControlKind::PushButton, .id = 40226, .text = "_menu_add_url", .x = 280, .y = 4, .width = 44, .height = 14},
    {.kind = ControlKind::PushButton, .id = 1024, .text = "_remove", .x = 326, .y = 4, .width = 36, .height = 14},
    {.kind = ControlKind::PushButton, .id = 1028, .text = "_clear", .x = 364, .y = 4, .width = 36, .height = 14},
    {.kind = ControlKind::PushButton, .id = 3, .text = "_play", .x = 402, .y = 4, .width = 36, .height = 14},
    {.kind = ControlKind::PushButton, .id = 4, .text = "_media_info", .x = 440, .y = 4, .width = 44, .height = 14},
    {.kind = ControlKind::ListView, .id = FileListControl, .x = 0, .y = 22, .width = 488, .height = 220},
};

// The file list is a child to be placed inside another window, while the queue manager is a window
// of its own with a caption and a resizable frame. Their sizes must match the extents of the
// control tables above.
constexpr DialogTemplate kFileListDialogs[] = {
    {.id = DialogFileList, .style = StyleChild, .width = 400, .height = 230, .controls = kFileListControls},
    {.id = DialogQueueManager,
     .style = StylePopup | StyleCaption | StyleSysMenu | StyleThickFrame | StyleMinimizeBox | StyleMaximizeBox,
     .width = 488,
     .height = 242,
     .caption = "_queue_manager",
     .controls = kQueueManagerControls},
};

// Popups nest by order: each MenuPopup stays open until its matching MenuEnd. The first MenuEnd
// closes the state submenu and the last one closes the row menu, so entries between them belong to
// the row menu. Text after a tab character names the shortcut.
constexpr MenuTemplateItem kRowMenuItems[] = {
    {MenuPopup, "row_menu"},
    {MenuPopup, "menu_set_state"},
    {0, "menu_state_undone", 40154},
    {0, "menu_state_done", 40152},
    {MenuEnd},
    {0, "menu_state_reset\tCtrl+R", 40157},
    {MenuSeparator},
    {0, "menu_move_up\tCtrl+Up", 40323},
    {0, "menu_move_down\tCtrl+Down", 40324},
    {MenuSeparator},
    {0, "menu_group\tCtrl+G", 40345},
    {0, "menu_ungroup\tCtrl+Alt+G", 40346},
    {MenuSeparator},
    {0, "menu_select_all\tCtrl+A", 40319},
    {0, "menu_invert_sel", 40301},
    {MenuSeparator},
    {0, "menu_set_out_file", 40235},
    {0, "menu_set_preset", 40270},
    {MenuSeparator},
    {0, "menu_remove\tDelete", 40098},
    {0, "menu_remove_all\tCtrl+Delete", 40112},
    {0, "menu_remove_finished\tAlt+Delete", 40163},
    {0, "menu_remove_error", 40367},
    {0, "menu_remove_skipped", 40376},
    {MenuSeparator},
    {0, "menu_detail_src\tF8", 40198},
    {0, "menu_detail_dest\tShift+F8", 40197},
    {MenuEnd},
};

constexpr MenuTemplate kFileListMenus[] = {{.id = MenuFileList, .items = kRowMenuItems}};

// Measures what an operation added by comparing the queue's count before and after: from 3 to 5
// gives 2, and an operation that adds nothing gives 0. The operation's own result is ignored, and
// tasks added or removed by others in the meantime would be counted too.
int CountQueued(const auto& add) {
    const int before = TheFileList().queuedCount();
    add();
    return TheFileList().queuedCount() - before;
}

TaskListHooks ListHooks() {
    // The braces give hooks that are not assigned below a defined initial value. The hooks capture
    // no list but ask for it on each call.
    TaskListHooks hooks{};
    hooks.addFile = [](const char* path) { return CountQueued([&] { TheFileList().AddFile(path, nullptr, 0, 0); }); };
    hooks.refill = [] { TheFileList().Refill(); };
    hooks.updateRow = [](Task* task) { TheFileList().UpdateRow(task); };
    hooks.syncCheckStates = [] { TheFileList().SyncCheckStates(); };
    hooks.selectRow = [](int row) {
        CFileList& list = TheFileList();
        list.SelectRow(row, true);
        // The list object can exist without a window, in which case only its own selection is set.
        // The row is checked against the control's item count because the caller's row may lie
        // outside what the control shows at that moment.
        if (auto* control = list.hwnd ? dynamic_cast<wxListCtrl*>(list.hwnd->FindWindow(FileListControl)) : nullptr;
            control && row >= 0 && row < control->GetItemCount()) {
            // Focus is set apart from the selection, so that keyboard movement continues from this
            // row.
            control->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
            control->EnsureVisible(row);
        }
    };
    hooks.scrollBy = [](int pixels) { TheFileList().ScrollBy(pixels); };
    hooks.currentTask = GetCurrentTask;
    return hooks;
}

bool CurrentTaskError(int32_t* code) {
    Task* task = TheFileList().currentTask;
    // With no current task the caller's code is left unwritten, so it may be read only after true.
    if (!task) return false;
    *code = static_cast<int32_t>(task->error);
    return true;
}

}  // namespace

void InstallTaskList() {
    // The static initialiser runs once, so calling the installer again does not add the dialogs
    // and menus a second time. The hooks and services below are set on every call.
    static const bool registered = [] {
        ProgramModule().AddDialogs(kFileListDialogs);
        ProgramModule().AddMenus(kFileListMenus);
        return true;
    }();
    (void)registered;
    SetTaskListHooks(ListHooks());
    SetCurrentTaskErrorSource(CurrentTaskError);
    // Only the queueing and current-task entries are the task list's; the others stay as installed.
    CommandServices services = Services();
    // Adding through a dialog, a path or a feed reports the number of tasks queued, measured
    // around the call.
    services.addFilesDialog = [](WindowHandle owner) {
        return CountQueued([&] { TheFileList().AddFilesDialog(owner); });
    };
    // Adding a folder passes on the list's own return value and is not measured by the queue
    // count.
    services.addFolder = [](const char* folder, bool recursive) { return TheFileList().AddFolder(folder, recursive); };
    services.addPath = [](const char* path) { return CountQueued([&] { AddPath(path, nullptr); }); };
    services.importFeed = [](const char* url) { return CountQueued([&] { ImportFeed(url); }); };
    // The crop and clip windows open through SetToolWindowOpeners, after the current-task checks.
    services.openCropper = [](WindowHandle owner) { OpenCropper(owner); };
    services.openClipper = [](WindowHandle owner) { OpenClipper(owner); };
    // The entries were changed in a local copy, so none of them takes effect until it is handed
    // back here.
    SetCommandServices(services);
    InstallAddTrackDialog();
    InstallWatchDialogs();
}
