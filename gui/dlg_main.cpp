#include "gui/dlg_main.h"

#include "gui/drop_target.h"
#include "gui/file_list.h"
#include "gui/message_loop.h"
#include "gui/resource_ids.h"

#include <wx/statusbr.h>

namespace {
constexpr int kStatusParts = 3;
}

WindowHandle CDlgMain::CreateMainWindow() { return CreateDialog(&ProgramModule(), DialogMain, nullptr); }

bool CDlgMain::OnInit() {
    auto* bar = new wxStatusBar(hwnd, wxID_ANY, 0);
    const int widths[kStatusParts] = {-2, -2, -3};
    bar->SetFieldsCount(kStatusParts, widths);
    statusBar = bar;
    // Without its templates (a program that did not install the task list) the window has no list.
    CFileList& list = TheFileList();
    if (list.Open(this, DialogFileList)) AcceptDrops(list.hwnd);
    AcceptDrops(hwnd);
    OnSize(hwnd->GetClientSize().x, hwnd->GetClientSize().y);
    return true;
}

bool CDlgMain::OnSize(int width, int height) {
    if (!statusBar) return false;
    int barHeight = statusBar->GetBestSize().y;
    statusBar->SetSize(0, height - barHeight, width, barHeight);
    if (WindowHandle list = TheFileList().hwnd; list && list->GetParent() == hwnd) list->SetSize(0, 0, width, height - barHeight);
    return false;
}

bool CDlgMain::OnExit() {
    PostQuitMessage(0);
    return true;
}
