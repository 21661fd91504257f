// CDlgMainBase: the base of the program's main window. Exactly one main
// window object exists at a time (MainWindow()); start-up makes it, runs the
// message loop and deletes it at exit, and the core event handler reaches the
// window through it. This is the part that start-up and the event handler
// use; the main window's own display work is done by the derived window.
// All of it runs on the GUI thread.
#pragma once

#include "gui/dialog_window.h"

#include <cstdint>
#include <functional>

struct PreviewFrameInfo;
struct Task;

class CDlgMainBase : public CDialogWindow {
public:
    // --- operations added to CDialogWindow ---
    // The window's text: the application's caption, or caption and text as "%s - %s", cut to 127 characters.
    virtual void SetCaption(const char* text);
    virtual void Refresh(int32_t level);
    // The text of the run state in part 0 of the status bar.
    virtual void ShowState(int32_t state);
    virtual void UpdateStats();
    // Makes the window (not yet shown): its handle, or null on failure.
    virtual WindowHandle CreateMainWindow();
    virtual void ShowLog(const char* text);
    // A frame of the preview for a task (either may be null).
    virtual void ShowPreviewFrame(const PreviewFrameInfo* frame, Task* task);
    // The derived window's part of closing; it posts the quit message.
    virtual bool OnExit();

    bool OnInitDialog() override;
    // Asks before ending a run; a "no" keeps the window.
    bool OnClose() override;

    // Part 0 carries the state and short messages, part 1 the processor, part
    // 2 the chosen formats; nothing happens in a window without a status bar.
    void SetStatusText(int part, const char* text);

    WindowHandle logEdit = nullptr;    // the log / expert-view text control, when the window has one
    WindowHandle statusBar = nullptr;  // a wxStatusBar made by the derived window
};

// The main window object, null when there is none. GUI thread only.
CDlgMainBase* MainWindow();
void SetMainWindow(CDlgMainBase* window);
// Runs the call with the main window on the GUI thread, when a main window
// with a window exists, and waits until it has run.
void WithMainWindow(const std::function<void(CDlgMainBase&)>& call);
