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
#include <string>

struct Menu;
struct PreviewFrameInfo;
struct Task;

// The trayMode that hides the window while it is minimised.
inline constexpr int32_t kTrayHideWhenMinimised = 2;

class CDlgMainBase : public CDialogWindow {
public:
    // --- operations added to CDialogWindow ---
    // The window's text: the application's caption, or caption and text as "%s - %s", cut to 127 characters.
    virtual void SetCaption(const char* text);
    virtual void Refresh(int32_t level);
    // The text of the run state in part 0 of the status bar.
    virtual void ShowState(int32_t state);
    virtual void ApplyUiMode();
    // The progress bars and the caption for a running task; null clears the bars.
    virtual void ShowProgress(Task* task);
    virtual void UpdateStats();
    virtual void RestoreLayout();
    // Makes the window (not yet shown): its handle, or null on failure.
    virtual WindowHandle CreateMainWindow();
    virtual void OnTranscodeStarted(bool resumed);
    virtual void OnTranscodeStopped();
    // Stops a playing preview, else plays the current task's output (preview) or source.
    virtual void TogglePreview(bool preview);
    virtual void StopPreview();
    // Fills the language sub-menu of the window's menu.
    virtual void BuildMenus();
    virtual void ShowLog(const char* text);
    virtual void RefreshRssTabs(int32_t index);
    // The news-refresh picture: an external tab is fetched again, the feed by the news check.
    void RefreshNews();
    virtual void ShowNewsChannel(int32_t index);
    // Does nothing here and answers true: the normal window overrides it to load
    // the file as a preset, the drop box to load it as its definition.
    virtual bool LoadXmlFile(const char* path);
    virtual void ReleaseUi();
    virtual bool LoadRemoteExtension(const char* url);
    // The console is the terminal the program was started from: standard
    // output carries the core's console text. Answers null (no window of its own).
    virtual WindowHandle CreateConsole();
    // A frame of the preview for a task (either may be null).
    virtual void ShowPreviewFrame(const PreviewFrameInfo* frame, Task* task);
    // The derived window's part of closing; it posts the quit message.
    virtual bool OnExit();
    virtual void ShowConsole(bool show);
    // Appends one item per language of "overall.presets.languages" (ids 40501
    // up) and checks the one of "overall.ui.language" (item 0 for 0).
    virtual void BuildLanguageMenu(Menu* menu);

    bool OnInitDialog() override;
    bool OnWindowPosChanged(const WindowPos* pos) override;
    // The main buttons.
    bool OnClicked(int id, int code, WindowHandle control) override;
    // Asks before ending a run; a "no" keeps the window, its timer, tray icon and run.
    bool OnClose() override;
    bool OnTimer(uintptr_t id) override;
    bool OnEnterMenuLoop() override;
    bool OnTextCommand(uintptr_t wParam, intptr_t lParam) override;
    // Every menu, popup, tray and accelerator command: true when the id has an action.
    bool OnMenuCommand(int id) override;
    bool OnTrayIcon(uint32_t iconId, uint32_t mouseMessage) override;

    ~CDlgMainBase() override;

    // Part 0 carries the state and short messages, part 1 the processor, part
    // 2 the chosen formats; nothing happens in a window without a status bar.
    void SetStatusText(int part, const char* text);

    WindowHandle logEdit = nullptr;    // the log / expert-view text control, when the window has one
    WindowHandle newsTree = nullptr;
    bool minimised = false;
    int32_t trayMode = 0;  // 0 no tray icon, 1 an icon, 2 an icon and hidden while minimised
    int32_t rssTab = 0;
    WindowHandle consoleWindow = nullptr;
    uintptr_t refreshTimer = 0;
    Task* outputProbe = nullptr;       // describes the selected task's output; freed when a run starts
    WindowHandle statusBar = nullptr;  // a wxStatusBar made by the derived window

private:
    // Stops a run, removes the timer and the tray icon, and lets the derived window end.
    void EndWindow();
    void ShowRunningTasks();
    void UpdateTrayTip();

    int32_t guiTicks_ = 0;
    Task* refreshCursor_ = nullptr;
    int32_t refreshPosition_ = 0;
    int64_t lastTipMs_ = 0;
    bool closed_ = false;
};

// The main window's control ids that the base addresses.
enum MainWindowControl : int {
    ControlTaskProgress = 1015,
    ControlOverallProgress = 1025,
};

// The caption of a running task: "%.1f%% / %.1f%%" while minimised, else the
// string-table form that fits the task; empty when nothing is to be shown.
std::string ProgressCaption(const Task& task, float queueProgress, bool minimised);
// The folder the open-folder button shows: the output folder, else the folder
// of the selected task's source (up to its last '/', or backslash after a drive),
// else the source itself; empty when there is neither.
std::string FolderToOpen(const char* destinationFolder, const Task* selected);

// The main window object, null when there is none. GUI thread only.
CDlgMainBase* MainWindow();
void SetMainWindow(CDlgMainBase* window);
// Runs the call with the main window on the GUI thread, when a main window
// with a window exists, and waits until it has run.
void WithMainWindow(const std::function<void(CDlgMainBase&)>& call);
