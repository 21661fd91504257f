// CCropper: the crop window (dialog 211). The task's picture plays through the
// player's crop detection in a picture window that the user drags inside a
// frame whose size, less its sizing border, is the crop size at the display
// scale; the lists choose the mode, the step and the scale, the fields show
// and take the rectangle and the ratio. "_done", or Yes when the window is
// closed, writes the rectangle into the task and crop mode 1.
#pragma once

#include "gui/crop_geometry.h"
#include "gui/dialog_window.h"
#include "gui/video_window.h"

#include <wx/gdicmn.h>

struct Task;
class wxPanel;
class wxMouseEvent;
class CCropper;

// The crop window's picture: dragging it moves the rectangle.
class CVideoCropper final : public CVideoWindow {
public:
    bool OnMove(intptr_t position) override;

    CCropper* cropper = nullptr;
};

class CCropper final : public CDialogWindow {
public:
    CCropper();

    // 0 opened, already open or a task without a video stream; -1 when the
    // source's size is unknown or the crop detection cannot start (the window
    // then stays open without a picture). The task is held while it is open.
    int Open(WindowHandle parent, Task* task, float aspectRatio);

    bool OnInit() override;
    bool OnClicked(int id, int code, WindowHandle control) override;
    bool OnSelChange(int id, int code, WindowHandle control) override;
    bool OnEditChange(int id, int code, WindowHandle control) override;
    bool OnTimer(uintptr_t id) override;
    bool OnClose() override;

    // The rectangle shown; the tests read it.
    const CropGeometry& geometry() const { return geometry_; }
    // The picture window the player draws into.
    WindowHandle picture() const { return picture_.hwnd; }
    // Takes the picture's place in the frame and the frame's inner size, in screen pixels.
    void UpdateFromWindows();

private:
    void SetCropMode(int mode);
    void SetCrop(int32_t width, int32_t height, uint32_t flags, bool relayout);
    void LayoutCropWindows();
    void ApplyCrop();
    void EndWindow();
    void OnFrameMouse(wxMouseEvent& event);

    CropGeometry geometry_;
    Task* task_ = nullptr;
    wxPanel* frame_ = nullptr;     // draws the sizing border
    wxPanel* viewport_ = nullptr;  // the frame's inner area, which clips the picture
    CVideoCropper picture_;
    bool layoutBusy_ = false;
    bool applied_ = false;
    bool detecting_ = false;
    bool sizing_ = false;
    wxPoint dragStart_;
    wxSize sizeOrigin_;
};

CCropper& TheCropper();
// The crop-window opener of SetToolWindowOpeners: a chosen aspect ratio ("overall.video.ar" 2 or 3) becomes the rectangle's.
int OpenCropperForTask(WindowHandle owner, Task* task);
