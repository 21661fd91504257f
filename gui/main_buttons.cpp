// The main buttons that both main windows share: each opens its popup menu,
// hands a menu command on, or acts on the selected task or the preview.
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/dlg_main_base.h"
#include "gui/menu.h"
#include "gui/menu_command_lists.h"
#include "gui/message_box.h"
#include "gui/news_check.h"
#include "gui/rss_feed.h"
#include "gui/tab_strip.h"
#include "gui/startup_state.h"
#include "gui/task_list_link.h"

#include <wx/utils.h>
#include <wx/window.h>

namespace {

enum MainButton : int {
    ButtonPlay = 3,
    ButtonInfo = 4,
    ButtonSettings = 5,
    ButtonAdd = 1002,
    ButtonRemove = 1024,
    ButtonOutputFolder = 1027,
    ButtonClear = 1028,
    ButtonOpenFolder = 1031,
    ButtonDropBox = 1098,
    ButtonWizards = 1100,
    ButtonPause = 1105,
    ButtonStart = 1132,
    ButtonDonate = 1214,
    ButtonRefreshNews = 1242,
    ButtonProperties = 1246,
};

// One row of the forwarding table. Each row fills in either the command or the popup and leaves
// the other 0; if both were set, the command would win.
struct Forward {
    int button;
    int command;  // a menu command, or 0
    int popup;    // a popup menu, or 0
};

// These buttons are looked up before the switch in OnClicked, so a case added there for one of
// them would not be reached. A click on 1024, for example, runs command 40098, while 1002 opens
// popup menu 287.
constexpr Forward kForwards[] = {
    {ButtonInfo, 0, 318},      {ButtonSettings, 40061, 0}, {ButtonAdd, 0, 287},         {ButtonRemove, 40098, 0},
    {ButtonOutputFolder, 40010, 0}, {ButtonClear, 0, 320},  {ButtonDropBox, 0, 327},
    {ButtonDonate, 40212, 0},  {ButtonProperties, 40198, 0},
};

// Without wizard entries in the feed the button's command has no action.
constexpr int kNoWizardsCommand = 40218;

constexpr int kPlayMenu = 309;
constexpr int kRunMenu = 316;

constexpr int kNewsTabStrip = 1051;

// No task counts as neither, so callers may pass a null selection.
bool IsEncodingOrPaused(const Task* task) {
    return task && (task->state == TaskState::Encoding || task->state == TaskState::Paused);
}

void TellNews(WindowHandle owner, const char* text) {
    ShowMessageBox(owner, text, "Information", wxOK | wxICON_INFORMATION);
}

}  // namespace

void CDlgMainBase::RefreshNews() {
    wxBusyCursor busy;
    // Copying the channels waits for a parse under way.
    const size_t channels = TheFeed().CopyChannels().size();
    if (!channels) {
        if (!CheckForUpdates(kCheckRefreshNews)) TellNews(hwnd, "RSS is being retrieved.");
        return;
    }
    auto* strip = dynamic_cast<CTabStrip*>(GetItem(kNewsTabStrip));
    const int selected = strip ? strip->GetSelection() : 0;
    if (selected >= static_cast<int>(channels)) ShowNewsChannel(selected);
    else if (!CheckForUpdates(kCheckRefreshNews)) TellNews(hwnd, "Unable to update RSS feed at this moment.");
}

// The destination folder wins; otherwise the folder is cut from the source. "/home/a/clip.avi"
// gives "/home/a" and "C:\v\clip.avi" gives "C:\v", recognised by the colon at index 1. A source
// of another form, such as a web address, comes back whole. An empty result means there is nothing
// to open.
std::string FolderToOpen(const char* destinationFolder, const Task* selected) {
    if (destinationFolder && *destinationFolder) return destinationFolder;
    if (!selected) return "";
    std::string source = selected->source.str();
    size_t cut = source.starts_with("/") ? source.rfind('/') : source.find(':') == 1 ? source.rfind('\\') : source.npos;
    return cut == std::string::npos ? source : source.substr(0, cut);
}

bool CDlgMainBase::OnClicked(int id, int code, WindowHandle control) {
    for (const Forward& forward : kForwards) {
        if (forward.button != id) continue;
        if (forward.command) OnMenuCommand(forward.command);
        else ShowPopupMenu(id, forward.popup, 0, 0);
        return true;
    }
    const CommandServices& s = Services();
    Task* selected = TaskList().currentTask();
    switch (id) {
        case ButtonPlay: {
            // While the preview status is 1 the button stops playback instead of opening its menu.
            // StopPreview is called only when the panel had nothing to stop.
            if (s.previewStatus(1) == 1) {
                if (!s.stopPanelPlayback()) StopPreview();
                return true;
            }
            uint32_t checked = GetPrefInt("overall.preview.extPlayer") ? 1u << 5 : 0;
            // Bit 1 is set unless the selected task is encoding or paused, bit 2 without a task or
            // an output file. With nothing selected both are set, which makes the mask 6.
            uint32_t disabled = IsEncodingOrPaused(selected) ? 0 : 1u << 1;
            if (!selected || !selected->destFile) disabled |= 1u << 2;
            ShowPopupMenu(id, kPlayMenu, checked, disabled);
            return true;
        }
        case ButtonOpenFolder: {
            std::string folder = FolderToOpen(GetPrefString("overall.task.destdir"), selected);
            if (!folder.empty()) s.openFolder(folder.c_str());
            return true;
        }
        case ButtonPause:
            // One button serves two purposes: a task that is encoding or paused has priority, and
            // otherwise the click goes to the preview.
            if (IsEncodingOrPaused(selected)) PauseTask(selected);
            else s.togglePreviewPause();
            return true;
        case ButtonWizards: {
            const std::vector<FeedWizard> wizards = TheFeed().CopyWizards();
            if (wizards.empty()) return OnMenuCommand(kNoWizardsCommand), true;
            std::unique_ptr<Menu> menu = BuildWizardMenu(wizards);
            // The popup opens at the button's lower left corner. Without a control the rectangle
            // is empty and the position becomes 0, 0. The model stays owned here until TrackPopup
            // returns.
            const wxRect button = control ? control->GetScreenRect() : wxRect();
            TrackPopup(menu.get(), button.x, button.y + button.height);
            return true;
        }
        case ButtonRefreshNews: RefreshNews(); return true;
        case ButtonStart:
            // The run starts at once only when the overall state is Ready and no worker is
            // running; otherwise the run menu offers the choices.
            if (GetTaskState(nullptr) == TaskState::Ready && AppHost().runningWorkers == 0) OnMenuCommand(40006);
            else ShowPopupMenu(id, kRunMenu, 0, 0);
            return true;
        default: return CDialogWindow::OnClicked(id, code, control);
    }
}
