// The popup frame: one tool window that shows a single option page outside the
// main window, while the window that opened it waits disabled.
#pragma once

#include "gui/dialog_window.h"

class CDlgPopup : public CWindow {
public:
    bool OnClose() override;
    bool OnSetFocus() override;

    CDialogWindow* page = nullptr;  // owned
};

CDlgPopup& ThePopupFrame();
// Shows the held page in the frame, with owner (may be null) disabled meanwhile.
void ShowPopupTab(CWindow* owner);
// Closes and deletes the page held so far, holds the new one (handed over) and shows it.
void OpenPopupTab(CDialogWindow* page, CWindow* owner);
// At exit: closes and deletes the held page and ends the frame.
void FreePopupTab();
