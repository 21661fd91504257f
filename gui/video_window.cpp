#include "gui/video_window.h"

#include "gui/window_route.h"

#include <wx/window.h>

namespace {

// The player's colour key (16), so that no other colour shows through an overlay.
constexpr uint32_t kColorKeyBackground = 0x000010;

}  // namespace

WindowHandle CVideoWindow::Create(WindowHandle parent, uint32_t style) {
    static WindowClass videoClass{.name = "MPlayerVideoWindow", .background = kColorKeyBackground};
    parentWindow = parent;
    dragging_ = false;
    const uint32_t made = parent ? style | StyleChild
                                 : style | StyleCaption | StyleSysMenu | StyleThickFrame | StyleMinimizeBox |
                                       StyleMaximizeBox;
    return CreateExOnHwnd(made, ExStyleTopMost, parent, &videoClass);
}

bool CVideoWindow::OnClose() {
    if (parentWindow) {
        parentWindow->Refresh();
        parentWindow->Update();
    }
    return true;
}

bool CVideoWindow::OnMouseMove(int x, int y, uint32_t keys) {
    if (!movable) {
        ShowCursor(wxCURSOR_ARROW);
        return false;
    }
    if (keys != MouseLeft) {
        dragging_ = false;
        ShowCursor(wxCURSOR_HAND);
        return false;
    }
    if (dragging_) {
        // The point taken hold of stays under the mouse.
        const wxPoint at = hwnd->GetPosition();
        const wxPoint to(at.x + x - grabX_, at.y + y - grabY_);
        MoveTo(to.x, to.y, -1, -1);
        // The toolkit reports no move of a child window; whoever watches this one hears of it all the same.
        SendWindowMessage(hwnd, MsgMove, 0, MakeLParam(to.x, to.y));
        return false;
    }
    dragging_ = true;
    grabX_ = x;
    grabY_ = y;
    ShowCursor(wxCURSOR_SIZING);
    return false;
}

void CVideoWindow::ShowCursor(wxStockCursor cursor) {
    if (cursor_ == cursor || !hwnd) return;
    cursor_ = cursor;
    hwnd->SetCursor(wxCursor(cursor));
}
