// CVideoWindow: the plain window of class "MPlayerVideoWindow" that the
// slave-mode player draws into ("-wid"). Its background is the player's colour
// key; a movable one follows the mouse while the left button drags it, which
// is how the crop window's picture is placed.
#pragma once

#include "gui/cwindow.h"

#include <wx/cursor.h>

class CVideoWindow : public CWindow {
public:
    using CWindow::Create;
    // A child of parent with the style bits added, or without a parent a
    // top-level window with caption, system menu, sizing border and boxes.
    WindowHandle Create(WindowHandle parent, uint32_t style);

    // Repaints the parent, which shows again where the picture was.
    bool OnClose() override;
    bool OnMouseMove(int x, int y, uint32_t keys) override;

    // The cursor shown over the window.
    wxStockCursor cursor() const { return cursor_; }

    bool movable = false;
    WindowHandle parentWindow = nullptr;

private:
    void ShowCursor(wxStockCursor cursor);

    bool dragging_ = false;
    int grabX_ = 0, grabY_ = 0;  // where in the window the drag took hold
    wxStockCursor cursor_ = wxCURSOR_ARROW;
};
