/*
 * Builds the main window, shows the parts that the interface mode calls for and routes tab, mouse
 * and task events to them. OnInit creates the option pages and records which page each tab stands
 * for; ApplyUiMode then shows or hides controls and ends with a layout pass. Many choices travel
 * through preferences: a handler stores or reads one, and functions such as ShowExpertView take
 * their state from it. OnExit saves the geometry and closes the child windows, while the page
 * objects stay in the shared table until the destructor.
 */
#include "gui/dlg_main.h"

#include "core/host/engine_host.h"
#include "core/job/variables.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/preset_check.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_stats.h"
#include "gui/drop_target.h"
#include "gui/file_list.h"
#include "gui/frame_preview.h"
#include "gui/gui_strings.h"
#include "gui/menu.h"
#include "gui/message_box.h"
#include "gui/message_loop.h"
#include "gui/notify_gui.h"
#include "gui/option_pages.h"
#include "gui/option_tab.h"
#include "gui/preset_switch.h"
#include "gui/refresh_request.h"
#include "gui/resource_ids.h"
#include "gui/startup.h"
#include "gui/startup_state.h"
#include "gui/summary_tree.h"
#include "gui/tab_strip.h"
#include "gui/task_list_link.h"
#include "gui/window_route.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

namespace {

constexpr int kToolbarButtons[] = {MainAdd,      MainRemove,  MainClear,    MainInfo,  MainPlay,
                                   MainWizards,  MainDropBox, MainSettings, MainPause, MainStart};
// Runs parallel to kToolbarButtons: the tip at an index belongs to the button at that index, so
// both arrays must change together.
constexpr const char* kToolbarTips[] = {"tip_add",    "tip_remove",  "tip_clear",    "tip_info",  "tip_play",
                                        "tip_wizard", "tip_dropbox", "tip_settings", "tip_pause", "tip_start"};
constexpr int kToolbarButtonSize = 52;
constexpr int kStatusPartEnds[] = {100, 435};
constexpr int kMenuSimple = 40203, kMenuNormal = 40176, kMenuExpert = 40177;
constexpr size_t kLogViewLimit = 16384;
constexpr const char* kExpertTabKeys[] = {"logger", "audio_opts", "video_opts"};

// Ties the output folder and the task mode controls to their preferences; the empty last element
// ends the table.
ControlBinding g_mainBindings[] = {
    {.id = MainOutputFolder, .key = "overall.task.destdir"},
    {.id = MainTaskMode, .key = "overall.task.mode"},
    {},
};

CTabStrip* Strip(CWindow& window, int id) { return dynamic_cast<CTabStrip*>(window.GetItem(id)); }

// Submenus are searched recursively, and the search does not stop at a match, so each item with
// this id gets the same state. The other flag bits are kept.
void CheckMenuItem(Menu* menu, int id, bool on) {
    if (!menu) return;
    for (MenuItem& item : menu->items) {
        if (item.sub) CheckMenuItem(item.sub.get(), id, on);
        if (item.id == id)
            item.flags = static_cast<uint16_t>(on ? (item.flags | MenuChecked) : (item.flags & ~MenuChecked));
    }
}

// The log's last characters, cut where a UTF-8 character begins.
std::string TailOfLog(const std::string& log) {
    if (log.size() <= kLogViewLimit) return log;
    // For a log of 20000 bytes the start is 3616. Bytes of the form 10xxxxxx continue a UTF-8
    // character, so the loop below steps past them; starting on one would make the text invalid
    // for wxString::FromUTF8.
    size_t start = log.size() - kLogViewLimit;
    while (start < log.size() && (static_cast<unsigned char>(log[start]) & 0xC0) == 0x80) ++start;
    return log.substr(start);
}

}  // namespace

// The pages go with the window that hosts them.
CDlgMain::~CDlgMain() {
    // The loader comes first because destroying a std::thread that is still joinable ends the
    // program, and because its work should not outlast the pages and window it reports to.
    JoinNewsLoader();
    CreateSubPage(-2);
    DestroyOptionPages();
}

WindowHandle CDlgMain::CreateMainWindow() { return CreateDialog(&ProgramModule(), DialogMain, nullptr); }

ControlBinding* CDlgMain::GetBindings() { return g_mainBindings; }

// Positions come from the count of buttons shown so far, not from the array index, so a hidden
// button leaves no gap. With an edition tag, MainWizards and MainDropBox are hidden, and
// MainSettings, if its pages exist, moves up to 5 * 52 = 260 pixels.
void CDlgMain::PlaceToolbar() {
    const bool edition = !TheStartup().editionTag.empty();
    const bool settingsPages = IsDirectory((GetAppPath() + "htdocs/prefs").c_str()) == 1;
    int placed = 0;
    for (size_t i = 0; i < std::size(kToolbarButtons); ++i) {
        const int id = kToolbarButtons[i];
        WindowHandle button = GetItem(id);
        if (!button) continue;
        if ((edition && (id == MainDropBox || id == MainWizards)) || (id == MainSettings && !settingsPages)) {
            button->Hide();
            continue;
        }
        AddToolTip(id, GuiText(kToolbarTips[i]));
        button->SetSize(kToolbarButtonSize * placed++, 0, kToolbarButtonSize, kToolbarButtonSize);
        button->Show();
    }
}

bool CDlgMain::OnInit() {
    PlaceToolbar();
    optionTabs_ = GetItem(MainOptionTabs);
    subTabs_ = GetItem(MainSubTabs);
    CFileList& list = TheFileList();
    // Without its templates (a program that did not install the task list) the window has no list.
    if (list.Open(this, DialogFileList)) AcceptDrops(list.hwnd);
    AcceptDrops(hwnd);
    if (auto* gauge = dynamic_cast<wxGauge*>(GetItem(ControlTaskProgress))) gauge->SetRange(100);
    auto* bar = new wxStatusBar(hwnd, wxID_ANY, 0);
    // The constants are right edges, while wxStatusBar wants widths: 100, then 435 - 100 = 335,
    // and -1 lets the last field take the remaining space.
    const int widths[] = {kStatusPartEnds[0], kStatusPartEnds[1] - kStatusPartEnds[0], -1};
    bar->SetFieldsCount(3, widths);
    statusBar = bar;
    if (CTabStrip* expert = Strip(*this, MainExpertTabs)) {
        for (const char* key : kExpertTabKeys) expert->InsertTab(expert->GetTabCount(), GuiText(key));
        expert->InsertTab(expert->GetTabCount(), "AviSynth");
    }
    logEdit = GetItem(MainLogEdit);
    newsTree = GetItem(MainNewsTree);
    WindowHandle expertStrip = GetItem(MainExpertTabs), newsStrip = GetItem(MainNewsTabs);
    if (logEdit && expertStrip) {
        // Both heights are read before the log becomes a child of the expert strip, so they record
        // the sizes from before the move. The news tree below is treated the same way.
        logHeight_ = logEdit->GetSize().y;
        expertHeight_ = expertStrip->GetSize().y;
        logEdit->Reparent(expertStrip);
    }
    if (newsTree && newsStrip) {
        newsTreeHeight_ = newsTree->GetSize().y;
        newsStripHeight_ = newsStrip->GetSize().y;
        newsTree->Reparent(newsStrip);
    }
    EditMarker() = {hwnd, 0};
    CTabStrip* pages = Strip(*this, MainOptionTabs);
    pageTabCount_ = 0;
    for (int n = 0; n < kOptionPageCount && pages; ++n) {
        // A page object already in the table is used again and only its window is created. A page
        // that is missing or whose window fails gets no tab, so tab and page numbers can differ.
        COptionTab*& page = OptionPageTable()[static_cast<size_t>(n)];
        if (!page) page = CreateOptionTab(n);
        if (!page || !page->CreateDialogOnHwnd(&ProgramModule(), page->templateId, optionTabs_)) continue;
        pages->InsertTab(pageTabCount_, ShownPageTitle(*page));
        // If page 1 gets no window, tab 1 stands for page 2 and pageTabIndex_[1] is 2; OnNotify
        // uses this map to turn a tab into a page. The array has 12 slots, so kOptionPageCount
        // must not exceed that.
        pageTabIndex_[pageTabCount_++] = n;
    }
    if (pageTabCount_ > 0) {
        const wxSize first = OptionPageTable()[static_cast<size_t>(pageTabIndex_[0])]->hwnd->GetSize();
        pageWidth = first.x + 8;
        // The integer division comes first: a first page 215 high gives 215 / 7 = 30, then 30 * 8
        // + 8 = 248.
        pageHeight = first.y / 7 * 8 + 8;
    }
    ShowOptionPage(pageTabCount_ > 0 ? pageTabIndex_[0] : 0);
    CreateSubPage(-1);
    if (CTabStrip* news = Strip(*this, MainNewsTabs)) {
        // Without channels a single placeholder tab is inserted; otherwise RefreshRssTabs takes
        // care of the tabs.
        if (TheFeed().CopyChannels().empty()) news->InsertTab(0, GuiText("no_rss"));
        else RefreshRssTabs(-1);
    }
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(GetItem(SummaryTree))) {
        tree->DeleteAllItems();
        TreeSummarySink sink(tree);
        // With no task given, the tree starts with the summary for an empty selection.
        FillSourceSummary(sink, nullptr, nullptr);
    }
    return true;
}

void CDlgMain::ApplyUiMode() {
    const int mode = GetPrefInt("overall.ui.mode");
    // The mode is copied to the start-up state before anything is shown, because ShowExpertView
    // and ShowLog test that copy and not the preference.
    TheStartup().uiMode = mode;
    if (mode == 3) {
        // Start-up builds the drop box once this window has closed.
        TheStartup().rebuild = true;
        hwnd->Close();
        return;
    }
    Menu* menu = GetWindowMenu(hwnd);
    // All three marks are cleared before one is set below, so the menu shows a single mode
    // whatever was marked before. The controls follow the same pattern: hide first, then show by
    // mode.
    for (int id : {kMenuSimple, kMenuNormal, kMenuExpert}) CheckMenuItem(menu, id, false);
    for (int id : {MainTaskMode, MainTaskModeLabel, MainExpertTabs}) ShowItem(id, false);
    if (logEdit) logEdit->Hide();
    const bool pages = mode != 0;
    ShowItem(MainOptionTabs, pages);
    ShowItem(MainSubTabs, pages);
    ShowItem(MainTaskMode, pages);
    ShowItem(MainTaskModeLabel, pages);
    // Mode 0 marks simple and 1 marks normal; other values mark expert, though the expert strip
    // and log appear only for mode 2.
    CheckMenuItem(menu, mode == 0 ? kMenuSimple : mode == 1 ? kMenuNormal : kMenuExpert, true);
    if (mode == 2) {
        ShowItem(MainExpertTabs, true);
        if (logEdit) logEdit->Show();
        ShowExpertView();
    }
    DrawMenuBar(hwnd);
    const wxSize client = hwnd->GetClientSize();
    // Showing and hiding controls does not change the window's size, so no size event would
    // follow; the layout is asked for directly with the current client size.
    OnSize(client.x, client.y);
}

bool CDlgMain::OnExit() {
    // An iconized window is restored first, since its rectangle would otherwise be saved as the
    // window's normal place.
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(hwnd); top && top->IsIconized()) top->Iconize(false);
    const wxRect r = hwnd->GetRect();
    // The order is width, height, x, y: a window of 1024 by 768 at 100, 50 is stored as
    // "1024,768,100,50".
    SetPrefString("overall.ui.param", (FormatInt(r.width) + "," + FormatInt(r.height) + "," + FormatInt(r.x) + "," +
                                       FormatInt(r.y)).c_str());
    StopPreview();
    hwnd->Hide();
    if (TheFileList().hwnd) SendWindowMessage(TheFileList().hwnd, MsgClose, 0, 0);
    CreateSubPage(-2);
    // This closes the page windows only. Their objects remain in the table for the destructor to
    // destroy.
    for (COptionTab* page : OptionPageTable())
        if (page && page->hwnd) SendWindowMessage(page->hwnd, MsgClose, 0, 0);
    if (outputProbe) outputProbe->Free();
    // The pointer is cleared after Free, so OnTranscodeStarted or a second exit does not free the
    // probe again.
    outputProbe = nullptr;
    JoinNewsLoader();
    PostQuitMessage(0);
    return true;
}

bool CDlgMain::OnSelChanged(int id) {
    if (id != MainTaskMode) return OnMenuCommand(id);
    // The mode is read from the preference bound to the combo box, so the new choice must be
    // stored there before this runs. Other ids are handled as menu commands.
    const int mode = GetPrefInt("overall.task.mode");
    AppHost().taskMode = mode;
    switch (static_cast<TaskMode>(mode)) {
        case TaskMode::Normal:
            SetPrefFloat("overall.generic.encodingSpeed", 0.0f);
            RequestGuiRefresh(1, 0);
            break;
        case TaskMode::DemuxOnly:
            // 7 is an index into the page table, not a tab number; the two differ when an earlier
            // page has no tab.
            ShowOptionPage(7);
            CreateSubPage(-1);
            break;
        case TaskMode::Split:
            ShowMessageBox(hwnd, "This feature is temporarily disabled and will come available soon in future releases.",
                           "Information", wxOK | wxICON_INFORMATION);
            break;
        case TaskMode::Streaming:
            // Streaming sets the speed to 1 and turns on both automatic encoders before the
            // refresh and before StartStreaming, so both see the new values. Going back to Normal
            // resets only the speed.
            SetPrefFloat("overall.generic.encodingSpeed", 1.0f);
            SetPrefInt("overall.video.autoEncoder", 1);
            SetPrefInt("overall.audio.autoEncoder", 1);
            RequestGuiRefresh(1, 0);
            StartStreaming();
            break;
        default: break;
    }
    return true;
}

void CDlgMain::ShowExpertView() {
    if (TheStartup().uiMode != 2) return;
    expertView = GetPrefInt("overall.ui.expertView");
    if (CTabStrip* strip = Strip(*this, MainExpertTabs)) strip->SetSelection(expertView);
    auto* edit = dynamic_cast<wxTextCtrl*>(logEdit);
    if (!edit) return;
    Task* task = TaskList().currentTask();
    std::string text;
    switch (expertView) {
        case 0: text = TailOfLog(LogBufferText()); break;
        case 1:
        case 2:
        case 3: {
            // The view number picks the kind: view 1 asks for kind 0, view 2 for 2 and view 3 for
            // 7. Slot 0 is filler, because view 0 is the log. View 3 needs a current task; views 1
            // and 2 also ask without one.
            static constexpr int kKinds[] = {0, 0, 2, 7};
            const char* lines = task || expertView != 3 ? GetEncoderCommandLines(kKinds[expertView], task) : nullptr;
            text = lines ? lines : "";
            break;
        }
        default: break;
    }
    // ChangeValue, unlike SetValue, sends no text event, so filling the view does not look like
    // typing by the user.
    edit->ChangeValue(wxString::FromUTF8(text));
}

void CDlgMain::ShowPreviewFrame(const PreviewFrameInfo* frame, Task* task) { ShowFrameInPreview(frame, task); }

void CDlgMain::ShowLog(const char* text) {
    // Without this test new log text would overwrite the command lines shown in views 1 to 3. A
    // null text empties the log view.
    if (TheStartup().uiMode != 2 || expertView != 0) return;
    if (auto* edit = dynamic_cast<wxTextCtrl*>(logEdit)) edit->ChangeValue(wxString::FromUTF8(TailOfLog(text ? text : "")));
}

void CDlgMain::OnTranscodeStarted(bool resumed) {
    // A resumed run leaves the statistics window as it is; a new run opens it when the preference
    // is 0.
    if (!resumed && GetPrefInt("overall.ui.stats") == 0) {
        // Opening a window takes the keyboard focus; the user keeps it where it was.
        wxWindow* focus = wxWindow::FindFocus();
        TheStatsWindow().Show(this);
        TheStatsWindow().UpdateCounters();
        if (focus) focus->SetFocus();
    }
    if (auto* button = dynamic_cast<wxBitmapButton*>(GetItem(MainStart)))
        if (const ImageResource* image = ProgramModule().FindImage(ImageStop)) button->SetBitmapLabel(wxBitmap(image->xpm));
    if (outputProbe) outputProbe->Free();
    outputProbe = nullptr;
    if (GetPrefInt("overall.preview.mode") == 1) ShowOptionPage(0);
}

void CDlgMain::OnTranscodeStopped() {
    if (auto* button = dynamic_cast<wxBitmapButton*>(GetItem(MainStart)))
        if (const ImageResource* image = ProgramModule().FindImage(ImageStart)) button->SetBitmapLabel(wxBitmap(image->xpm));
    ShowState(static_cast<int32_t>(GetTaskState(nullptr)));
    SetCaption(nullptr);
    if (GetPrefInt("overall.ui.stats") == 0) TheStatsWindow().Close();
    hwnd->Raise();
}

void CDlgMain::UpdateStats() { TheStatsWindow().UpdateCounters(); }

bool CDlgMain::LoadXmlFile(const char* path) {
    // Checked first: a revert followed by a failed load would lose every setting.
    if (!IsLoadablePreset(path) || LoadPresetOverDefaults(path, true) != 0) return false;
    RequestGuiRefresh(2, 0);
    SetStatusText(0, GuiText("preset_loaded"));
    return true;
}

// Items 0 and 1 are the clickable ones that OnButtonUp knows, so the two functions must agree on
// these numbers. wxNullCursor brings back the default cursor elsewhere, and the false result
// leaves the move unhandled.
bool CDlgMain::OnMouseMove(int x, int y, uint32_t) {
    const int hot = HitTestItems(x, y);
    hwnd->SetCursor(hot == 0 || hot == 1 ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
    return false;
}

bool CDlgMain::OnButtonUp(uint32_t, int x, int y) {
    switch (HitTestItems(x, y)) {
        // The click is passed on as if the control itself had been pressed, so both ways end in
        // the same OnClicked code.
        case 0: return OnClicked(MainRefreshNews, 0, GetItem(MainRefreshNews));
        case 1: return OnClicked(MainDonate, 0, GetItem(MainDonate));
        default: return false;
    }
}

bool CDlgMain::OnNotify(const NotifyHeader* header) {
    if (!header) return false;
    if (header->code == NotifyTabSelChange) {
        auto* strip = dynamic_cast<CTabStrip*>(header->from);
        // A sender that is not a CTabStrip gives -1, which the range test for the option tabs
        // rejects.
        const int selection = strip ? strip->GetSelection() : -1;
        switch (header->idFrom) {
            case MainSubTabs: CreateSubPage(selection); break;
            case MainOptionTabs:
                if (selection >= 0 && selection < pageTabCount_) ShowOptionPage(pageTabIndex_[selection]);
                CreateSubPage(-1);
                break;
            case MainExpertTabs:
                // The preference must be written first, because ShowExpertView reads the selected
                // view back from it.
                SetPrefInt("overall.ui.expertView", selection);
                ShowExpertView();
                break;
            case MainNewsTabs:
                // Selecting the channel already shown does nothing. rssTab is updated before the
                // channel is shown, so a repeated notice for the same tab stops here.
                if (selection != rssTab) {
                    if (newsTree) newsTree->SetFocus();
                    rssTab = selection;
                    ShowNewsChannel(selection);
                }
                break;
            default: break;
        }
        return true;
    }
    if (header->idFrom == MainNewsTree && header->code == NotifyTreeGetInfoTip) {
        // For these tree codes the header is the front part of a TreeNotify, which is what makes
        // the cast valid; the code must therefore be tested first. The const is dropped because
        // ShowNewsTip takes a changeable structure.
        ShowNewsTip(*const_cast<TreeNotify*>(reinterpret_cast<const TreeNotify*>(header)));
        return true;
    }
    if (header->idFrom == MainNewsTree && header->code == NotifyTreeSelChanged) {
        OpenNewsItem(*reinterpret_cast<const TreeNotify*>(header));
        return true;
    }
    return false;
}
