// CDlgPreview: option page 0 (dialog 210). Its panel 1122 is where the frame
// preview draws the frames being encoded and the web panel shows a page; the
// page sets the preview's mode and refresh interval.
#pragma once

#include "gui/option_tab.h"

class CDlgPreview final : public COptionTab {
public:
    CDlgPreview();

    bool OnInit() override;
    void OnUpdate() override;
    bool OnSelChanged(int id) override;
    bool OnScrolled(int id, int code) override;
    ControlBinding* GetBindings() override;
};

// The preview panel of the open page (a native X window for -wid and
// SDL_WINDOWID); null while the page is closed.
WindowHandle PreviewPanel();

// What stops a running frame preview, so that it restarts in a new mode; the
// frame preview installs it. Without one, nothing runs to be stopped.
using FramePreviewStopper = void (*)();
void SetFramePreviewStopper(FramePreviewStopper stopper);
void StopFramePreview();
