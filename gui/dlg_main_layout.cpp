// The main window's layout: its place from "overall.ui.param", the controls
// laid out from the bottom up for a client size, and the option pages and
// sub-pages inside their strips.
#include "core/prefs/pref_access.h"
#include "gui/dialog_builder.h"
#include "gui/dlg_main.h"
#include "gui/dlg_stats.h"
#include "gui/dlg_summary.h"
#include "gui/file_list.h"
#include "gui/gui_strings.h"
#include "gui/option_pages.h"
#include "gui/resource_ids.h"
#include "gui/startup_state.h"
#include "gui/tab_strip.h"
#include "gui/ui_param.h"

#include <wx/display.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace {

constexpr int kOpaque = 255;
constexpr int kDonateTip = 1214, kRefreshTip = 1242;

// A missing control is skipped, and a negative width or height keeps the present one. The flag
// makes wxWidgets take a coordinate of -1 as a real place and not as "leave unchanged".
void Place(WindowHandle control, int x, int y, int width, int height) {
    if (!control) return;
    const wxSize now = control->GetSize();
    control->SetSize(x, y, width < 0 ? now.x : width, height < 0 ? now.y : height, wxSIZE_ALLOW_MINUS_ONE);
}

}  // namespace

void CDlgMain::RestoreLayout() {
    ApplyUiMode();
    const UiParam param = ParseUiParam(GetPrefString("overall.ui.param"), TheStartup().uiMode);
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(hwnd)) {
        // Seen only under a compositor; without one the window stays opaque.
        opacity = param.opacity > 0 && param.opacity < kOpaque ? param.opacity : kOpaque;
        if (top->CanSetTransparent()) top->SetTransparent(static_cast<wxByte>(opacity));
    }
    // A saved position wins; otherwise the window is centred, with a negative saved width or
    // height replaced by the present one.
    if (param.hasPosition) {
        MoveTo(param.x, param.y, param.width, param.height);
        return;
    }
    const wxSize now = hwnd->GetSize();
    CenterInWorkArea(param.width < 0 ? now.x : param.width, param.height < 0 ? now.y : param.height);
}

bool CDlgMain::OnMove(intptr_t) {
    // Lets the statistics window follow; OnSize calls this as well, since a new size also shifts
    // the edges.
    TheStatsWindow().Attach();
    return true;
}

bool CDlgMain::OnSize(int W, int H) {
    // Size events can come before the status bar has been made, when there is nothing to lay out
    // yet.
    if (!statusBar) return false;
    const int mode = TheStartup().uiMode;
    // A size of 0 by 0 only gives both strips the current page size, at their present places.
    if (W == 0 && H == 0) {
        Place(optionTabs_, optionTabs_ ? optionTabs_->GetPosition().x : 0, optionTabs_ ? optionTabs_->GetPosition().y : 0,
              pageWidth, pageHeight);
        Place(subTabs_, subTabs_ ? subTabs_->GetPosition().x : 0, subTabs_ ? subTabs_->GetPosition().y : 0, pageWidth,
              pageHeight);
        return true;
    }
    Place(GetItem(MainSeparator), 0, 52, W + 1, 2);
    const int barHeight = statusBar->GetBestSize().y;
    statusBar->SetSize(0, H - barHeight, W, barHeight);
    // From here y is the top edge of what has been placed so far; each block subtracts its height
    // and gap before it is placed. The order of the blocks is their order on screen from the
    // bottom up.
    int y = H - barHeight;

    y -= 10 + newsStripHeight_;
    // These coordinates lie inside the news strip: the strip is W - 20 wide, and 2 pixels stay
    // free at the left, right and bottom.
    Place(newsTree, 2, newsStripHeight_ - newsTreeHeight_ - 2, W - 24, newsTreeHeight_);
    Place(GetItem(MainNewsTabs), 10, y, W - 20, newsStripHeight_);
    ShowItem(MainNewsTabs, true);
    PlaceItemWithTip(MainDonate, W - 75, y, GuiText("menu_donate"), kDonateTip);
    PlaceItemWithTip(MainRefreshNews, W - 145, y, GuiText("tip_refresh_rss"), kRefreshTip);

    if (mode == 2) {
        Place(logEdit, 2, expertHeight_ - logHeight_ - 2, W - 24, logHeight_);
        Place(GetItem(MainExpertTabs), 10, y - expertHeight_ - 10, W - 20, expertHeight_);
        y -= expertHeight_ + 10;
    }
    // 96 pixels for the label on the left and 10 of margin on the right; the modes with option
    // strips give up 100 more for the task mode control.
    int barWidth = W - 106;
    if (mode == 1 || mode == 2) {
        // Keeps each strip at least pageWidth wide, even if a narrow window then cuts them off.
        // With W = 830 and pageWidth = 300 each strip gets 400: one starts at 10, the other at
        // 420, with 10 between them.
        const int T = std::max(W, 2 * pageWidth + 30);
        const int tabWidth = (T - 30) / 2;
        y -= pageHeight + 10;
        Place(optionTabs_, 10, y, tabWidth, pageHeight);
        Place(subTabs_, (T + 10) / 2, y, tabWidth, pageHeight);
        if (currentPage >= 0)
            if (COptionTab* page = OptionPageTable()[static_cast<size_t>(currentPage)]; page && page->hwnd)
                PlacePage(*page, optionTabs_);
        LayoutSubPage();
        barWidth = W - 206;
    } else {
        y -= 10;
    }
    y -= 20;
    Place(GetItem(MainOverallProgressLabel), 12, y, 80, 20);
    Place(GetItem(ControlOverallProgress), 96, y - 1, barWidth, 17);
    if (mode == 1 || mode == 2) Place(GetItem(MainTaskMode), W - 100, y - 4, 90, -1);
    y -= 21;
    if (mode == 1 || mode == 2) Place(GetItem(MainTaskModeLabel), W - 99, y + 2, 90, 15);
    Place(GetItem(MainTaskProgressLabel), 12, y, 80, 20);
    Place(GetItem(ControlTaskProgress), 96, y - 1, barWidth, 17);

    // Width of the right-hand column. For W = 600 it is 176: the column runs from 416 to 592 and
    // the file list from 10 to 414.
    const int R = W / 6 + 76;
    // The list is moved only while it is a child of this window's client area, as the coordinates
    // mean nothing under another parent.
    if (WindowHandle list = TheFileList().hwnd; list && list->GetParent() == ClientWindowOf(hwnd))
        Place(list, 10, 62, W - R - 20, y - 73);
    Place(GetItem(MainProperties), W - R - 8, 62, R, 20);
    // Ends at y - 11, level with the bottom of the file list.
    Place(GetItem(SummaryTree), W - R - 8, 81, R, y - 92);

    WindowHandle edit = GetItem(MainOutputFolder);
    // The edit's own height sets the button sizes, so the row follows the font. The edit, one
    // square button and one of double width fill R1 exactly: for R1 = 175 and a height of 20 that
    // is 115 + 20 + 40.
    const int e = edit ? edit->GetSize().y : 20;
    const int R1 = R - 1, x0 = W - R1 - 8;
    Place(GetItem(MainOutputLabel), x0, 28 - e, R1, e - 4);
    Place(edit, x0, 24, R1 - 3 * e, e);
    Place(GetItem(MainBrowseFolder), x0 + R1 - 3 * e, 24, e, e);
    Place(GetItem(MainOpenFolder), x0 + R1 - 2 * e, 24, 2 * e, e);
    OnMove(0);
    hwnd->Refresh();
    return false;
}

void CDlgMain::PlacePage(CDialogWindow& page, WindowHandle strip) {
    if (!page.hwnd || !strip) return;
    const wxSize area = strip->GetSize();
    if (page.FillsTabArea()) {
        // Leaves 24 pixels at the top for the tabs and 4 on the other sides.
        Place(page.hwnd, 4, 24, area.x - 8, area.y - 28);
        return;
    }
    const wxSize size = page.hwnd->GetSize();
    // The extra 20 moves the page 10 down from the centre to make room for the tabs: a 300 by 200
    // page in a 400 by 300 strip goes to 50, 60.
    page.hwnd->Move((area.x - size.x) / 2, (area.y - size.y + 20) / 2);
}

void CDlgMain::ShowOptionPage(int index) {
    // A page not built yet has no tab: the page shown stays.
    if (index < 0 || index >= kOptionPageCount || !OptionPageTable()[static_cast<size_t>(index)]) return;
    if (currentPage >= 0)
        if (COptionTab* shown = OptionPageTable()[static_cast<size_t>(currentPage)]; shown && shown->hwnd)
            shown->hwnd->Hide();
    currentPage = index;
    CTabStrip* strip = dynamic_cast<CTabStrip*>(optionTabs_);
    // Tab positions and page indexes differ, so the tab is looked up through pageTabIndex_.
    for (int tab = 0; tab < pageTabCount_ && strip; ++tab)
        if (pageTabIndex_[tab] == index) strip->SetSelection(tab);
    COptionTab* page = OptionPageTable()[static_cast<size_t>(index)];
    // Without a window the choice is still recorded in currentPage, but there is nothing to place.
    if (!page || !page->hwnd) return;
    PlacePage(*page, optionTabs_);
    // Filled in before it is shown, so old values do not flash up.
    page->UpdateControls();
    page->hwnd->Show();
}

void CDlgMain::CreateSubPage(int index) {
    if (subPage) {
        // The window is destroyed while its object still exists; the pointer is cleared so that a
        // later call does not free it twice.
        subPage->Destroy();
        delete subPage;
        subPage = nullptr;
    }
    // Below -1: the window goes, so no new sub-page is made.
    if (index < -1) return;
    COptionTab* page = currentPage >= 0 ? OptionPageTable()[static_cast<size_t>(currentPage)] : nullptr;
    CDialogWindow* made = page ? page->CreateSubTab(index, subTabs_) : nullptr;
    if (made) {
        subPage = dynamic_cast<COptionTab*>(made);
        // The page made is owned here, so one that is not a COptionTab has to be deleted.
        if (!subPage) delete made;
    }
    // With no page or no matching sub-page, the summary takes the strip as its single tab.
    if (!subPage) {
        if (auto* strip = dynamic_cast<CTabStrip*>(subTabs_)) {
            strip->DeleteAllTabs();
            auto* summary = new CDlgSummary;
            strip->InsertTab(0, GuiText(summary->GetTitle()));
            subPage = summary;
        }
    }
    // On failure subPage stays set without a window; PlacePage skips such a page, and the next
    // call here deletes it.
    if (!subPage || !subPage->CreateDialogOnHwnd(&ProgramModule(), subPage->templateId, subTabs_)) return;
    LayoutSubPage();
    subPage->hwnd->Show();
    subPage->UpdateControls();
}

void CDlgMain::LayoutSubPage() {
    if (subPage) PlacePage(*subPage, subTabs_);
}
