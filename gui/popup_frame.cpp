/*
 * Swaps option pages through one frame object that lives for the whole run. Opening a page closes
 * and deletes the one before, then creates the frame and the page's window inside it, and takes
 * the frame's size and title from the page. Closing gives the owner back its input but leaves the
 * page object held until it is replaced or freed.
 */
#include "gui/popup_frame.h"

#include "gui/option_pages.h"
#include "gui/window_route.h"

#include <wx/window.h>

namespace {

// The window is tested again because handling MsgClose may already have destroyed it. Deleting the
// page object is left to the caller.
void ClosePage(CDialogWindow* page) {
    if (!page) return;
    if (page->hwnd) SendWindowMessage(page->hwnd, MsgClose, 0, 0);
    if (page->hwnd) page->Destroy();
}

}  // namespace

CDlgPopup& ThePopupFrame() {
    static CDlgPopup frame;
    return frame;
}

bool CDlgPopup::OnClose() {
    if (!page) return false;
    if (page->hwnd) SendWindowMessage(page->hwnd, MsgClose, 0, 0);
    if (owner && owner->hwnd) {
        owner->hwnd->Enable();
        owner->hwnd->SetFocus();
    }
    return true;
}

bool CDlgPopup::OnSetFocus() {
    if (page) page->OnUpdate();
    return true;
}

void ShowPopupTab(CWindow* owner) {
    CDlgPopup& frame = ThePopupFrame();
    CDialogWindow* page = frame.page;
    if (!page) return;
    if (!frame.Create(StylePopup | StyleVisible | StyleCaption | StyleSysMenu, ExStyleTopMost | ExStyleToolWindow,
                      owner))
        return;
    if (!page->CreateDialog(nullptr, page->templateId, &frame)) return;
    frame.hwnd->SetClientSize(page->hwnd->GetSize());
    frame.SetText(ShownPageTitle(*page));
    wxSize outer = frame.hwnd->GetSize();
    frame.CenterInWorkArea(outer.x, outer.y);
    // Disabled only once both windows exist, so the early returns above cannot leave the owner
    // locked.
    if (owner && owner->hwnd) owner->hwnd->Disable();
    page->hwnd->Show();
    page->UpdateControls();
    frame.hwnd->Raise();
}

void OpenPopupTab(CDialogWindow* page, CWindow* owner) {
    CDlgPopup& frame = ThePopupFrame();
    if (frame.page) {
        ClosePage(frame.page);
        delete frame.page;
    }
    frame.page = page;
    ShowPopupTab(owner);
}

void FreePopupTab() {
    CDlgPopup& frame = ThePopupFrame();
    ClosePage(frame.page);
    delete frame.page;
    frame.page = nullptr;
    if (frame.hwnd) frame.Destroy();
}
