// CClipper: the clip window (dialog 284). The task plays in a picture window
// from its start to its end; the in and out points are taken from the playing
// position (or switched off) and shown as times and as a segment on the strip
// under the picture. Beside it the picture and decoding filters are bound to
// their preferences: the picture sliders reach the running player at once,
// "_apply" restarts it with the other filters. The player's screenshots go to
// PreviewShotFolder(). "_ok" writes the in and out points into the task.
#pragma once

#include "gui/clip_marks.h"
#include "gui/dialog_window.h"
#include "gui/video_window.h"

#include <string>

struct Task;

class CClipper final : public CDialogWindow {
public:
    CClipper();

    // Opens the window on the task and starts playing it: 0 (also when it is
    // already open), -1 without a task or a window. The task is held while it is open.
    int Open(WindowHandle parent, Task* task);

    ControlBinding* GetBindings() override;
    bool OnInit() override;
    bool OnScrolled(int id, int code) override;
    bool OnTimer(uintptr_t id) override;
    bool OnCommand(int id) override;
    bool OnClose() override;

    // What the window shows; the tests read it.
    const ClipMarks& marks() const { return marks_; }
    WindowHandle picture() const { return playerWindow_.hwnd; }
    WindowHandle segment() const { return segmentBar_.hwnd; }

private:
    void RestartClipPlayback(int32_t startMs);
    void ShowClipMarks();
    void TakeScreenshot();
    void EndWindow();
    int32_t PlayingPosition() const;
    WindowHandle PanelInPlaceOf(int id);

    Task* task_ = nullptr;
    CVideoWindow playerWindow_;
    int32_t durationMs_ = 0;
    ClipMarks marks_;
    std::string durationText_;
    CWindow segmentBar_;
    WindowHandle pictureFrame_ = nullptr;
    WindowHandle segmentStrip_ = nullptr;
};

CClipper& TheClipper();
// The clip-window opener of SetToolWindowOpeners.
int OpenClipperForTask(WindowHandle owner, Task* task);
