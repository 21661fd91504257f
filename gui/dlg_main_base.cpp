/*
 * Runs the main window's shared behaviour: a repeating timer drives the display of running tasks,
 * while handlers for closing, menus, the tray icon and window changes keep the window's flags in
 * step. OnInitDialog builds the menus, sets caption, state and tray icon, and starts the timer
 * last; EndWindow takes the timer and icon away again. Each tick looks first for a terminate
 * request, then for a pending refresh, and then has ShowRunningTasks pass progress to the bars,
 * caption, statistics window and terminal. Several virtual methods are empty here and leave their
 * work to a derived window. Other code reaches the window through g_mainWindow, which
 * WithMainWindow reads on the GUI thread.
 */
#include "gui/dlg_main_base.h"

#include "core/host/engine_host.h"
#include "core/run/option_services.h"
#include "core/prefs/pref_access.h"
#include "core/run/progress.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/dlg_stats.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"
#include "gui/menu.h"
#include "gui/menu_command_lists.h"
#include "gui/resource_ids.h"
#include "gui/notify_gui.h"
#include "gui/refresh_request.h"
#include "gui/rss_feed.h"
#include "gui/startup_state.h"
#include "gui/tab_strip.h"
#include "gui/message_loop.h"
#include "gui/task_list_link.h"
#include "gui/terminal_output.h"
#include "gui/terminate_signals.h"
#include "gui/window_route.h"
#include "kzcommon/value_utils.h"

#include <wx/gauge.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <string>

namespace {

constexpr size_t kCaptionLimit = 127;
constexpr int kNewsTabs = 1051;
constexpr size_t kTrayTipLimit = 127;
constexpr uintptr_t kRefreshTimerId = 0;
constexpr int kRefreshPeriodMs = 250;
constexpr int64_t kTrayTipGapMs = 200;
// One below the first id handed out, because BuildLanguageMenu counts languages from 1.
constexpr int32_t kFirstLanguageCommand = 40500;
// The position in the array is the value of "videofilter.crop.mode": 2 checks item 40264. The
// order therefore carries meaning.
constexpr int32_t kCropModeItems[] = {40262, 40263, 40264, 40265};
// Indexed by ActionOnFinish, not sorted by id: 0 checks 40284 and 2 checks 40279.
constexpr int32_t kFinishActionItems[] = {40284, 40283, 40279, 40280, 40281, 40282};
constexpr uint32_t kPlayOutputFlags = 0x2000010;
constexpr uint32_t kPlaySourceFlags = 0x10;

// A paused task counts as running; null does not.
bool IsRunning(const Task* task) {
    return task && (task->state == TaskState::Encoding || task->state == TaskState::Paused);
}

// Takes the first task in queue order that has a job, whatever its state, so callers still have to
// test the state themselves.
Task* FirstTaskWithJob() {
    QueueSnapshot queue;
    for (Task* task : queue.tasks())
        if (task->job) return task;
    return nullptr;
}

// An id that is absent or is not a gauge is ignored, so a window without progress bars can use the
// same code.
void SetGauge(CWindow& window, int id, int value) {
    if (auto* gauge = dynamic_cast<wxGauge*>(window.GetItem(id))) gauge->SetValue(value);
}

// Checks exactly the item of that index among the ids.
template <size_t N>
void CheckOneOf(Menu* menu, const int32_t (&ids)[N], int index) {
    if (!menu) return;
    for (MenuItem& item : menu->items) {
        // The items may sit at any depth, so each sub-menu is searched with the same ids.
        if (item.sub) CheckOneOf(item.sub.get(), ids, index);
        // Listed items other than the chosen one lose their mark, while items outside the list
        // keep their flags. An index outside the array clears the whole group.
        for (size_t i = 0; i < N; ++i)
            if (item.id == ids[i])
                item.flags = static_cast<uint16_t>(static_cast<int>(i) == index ? (item.flags | MenuChecked)
                                                                                 : (item.flags & ~MenuChecked));
    }
}

CDlgMainBase* g_mainWindow = nullptr;

// Null means the state has no text of its own; ShowState then leaves the status bar as it was.
const char* StateKey(int32_t state) {
    switch (static_cast<TaskState>(state)) {
        case TaskState::Ready: return "state_idle";
        case TaskState::Encoding: return AppHost().taskMode == 1 ? "benchmarking" : "transcoding";
        case TaskState::Paused: return "paused";
        case TaskState::Splitting: return "splitting";
        case TaskState::Stopping: return "stopping";
        case TaskState::Error: return "error";
        default: return nullptr;
    }
}

}  // namespace

std::string ProgressCaption(const Task& task, float queueProgress, bool minimised) {
    char text[256];
    // While minimised both figures are given even at zero progress: 12.34 and 50 become "12.3% /
    // 50.0%".
    if (minimised) {
        std::snprintf(text, sizeof text, "%.1f%% / %.1f%%", static_cast<double>(task.progress),
                      static_cast<double>(queueProgress));
        return text;
    }
    // An empty result tells ShowProgress to leave the present caption alone.
    if (task.progress <= 0.0f) return "";
    const double progress = task.progress;
    // The first match wins: a test phase hides the audio-only and multi-pass forms. The formats
    // come from the string table, so each translation must keep the number, type and order of its
    // conversions in line with these arguments.
    if (task.testPhase) std::snprintf(text, sizeof text, GuiText("progress_test"), progress);
    else if (task.flags & TaskAudioOnlyJob) std::snprintf(text, sizeof text, GuiText("progress_audio"), progress);
    else if (task.passes > 1) std::snprintf(text, sizeof text, GuiText("progress_npass"), progress, task.pass, task.passes);
    else std::snprintf(text, sizeof text, GuiText("progress_1pass"), progress, task.pass, task.passes);
    return text;
}

CDlgMainBase::~CDlgMainBase() {
    if (outputProbe) outputProbe->Free();
}

void CDlgMainBase::SetCaption(const char* text) {
    std::string caption = TheStartup().caption;
    // Only the joined form is cut; without a text the application's caption goes out whole. The
    // limit counts bytes, not characters on screen.
    if (text) caption = (caption + " - " + text).substr(0, kCaptionLimit);
    SetText(caption.c_str());
}

void CDlgMainBase::Refresh(int32_t) {}

void CDlgMainBase::ShowState(int32_t state) {
    const char* key = StateKey(state);
    const char* text = key ? GuiText(key) : "";
    // An empty string never overwrites the last state shown.
    if (*text) SetStatusText(0, text);
}

void CDlgMainBase::ApplyUiMode() {}

void CDlgMainBase::ShowProgress(Task* task) {
    if (!task) {
        ShowTerminalProgress("");
        SetGauge(*this, ControlTaskProgress, 0);
        SetGauge(*this, ControlOverallProgress, 0);
        return;
    }
    const float overall = GetQueueProgress(task);
    // The cast drops the fraction, so 42.9 shows as 42. A value of -1 or lower leaves the bar
    // where it is.
    if (static_cast<int>(overall) >= 0) SetGauge(*this, ControlOverallProgress, static_cast<int>(overall));
    if (!minimised && task->progress > 0.0f) SetGauge(*this, ControlTaskProgress, static_cast<int>(task->progress));
    std::string caption = ProgressCaption(*task, overall, minimised);
    if (!caption.empty()) SetCaption(caption.c_str());
}

void CDlgMainBase::UpdateStats() {}
void CDlgMainBase::RestoreLayout() {}
WindowHandle CDlgMainBase::CreateMainWindow() { return nullptr; }
void CDlgMainBase::OnTranscodeStarted(bool) {}
void CDlgMainBase::OnTranscodeStopped() {}

void CDlgMainBase::TogglePreview(bool preview) {
    const CommandServices& s = Services();
    if (s.previewStatus(1) == 1) {
        // Goes through the virtual method, so a derived window's override runs. The status is
        // tested before the current task, which lets a preview be stopped with nothing selected.
        StopPreview();
        return;
    }
    if (Task* task = TaskList().currentTask()) s.startPreview(task, nullptr, preview ? kPlayOutputFlags : kPlaySourceFlags, "");
}

// The leading :: picks the free function; without it the method would call itself without end.
void CDlgMainBase::StopPreview() { ::StopPreview(); }

void CDlgMainBase::BuildMenus() {
    Menu* options = FindSubMenu(GetWindowMenu(hwnd), "menu_options");
    if (Menu* languages = FindSubMenu(options, "menu_ui_lang")) BuildLanguageMenu(languages);
    Menu* features = FindSubMenu(GetWindowMenu(hwnd), "menu_features");
    if (Menu* extensions = FindSubMenu(features, "menu_extensions")) {
        FillExtensionMenus(extensions, AppHost().extensions);
        DrawMenuBar(hwnd);
    }
}

void CDlgMainBase::ShowLog(const char*) {}
void CDlgMainBase::RefreshRssTabs(int32_t index) {
    auto* strip = dynamic_cast<CTabStrip*>(GetItem(kNewsTabs));
    // One copy of the channels serves both the tabs and the range check below, so the two agree
    // even if the feed changes meanwhile.
    const std::vector<FeedChannel> channels = TheFeed().CopyChannels();
    if (strip) {
        // Channels come first and external feeds after them, so a tab index below the channel
        // count is also the channel's index.
        strip->DeleteAllTabs();
        for (const FeedChannel& channel : channels) strip->InsertTab(strip->GetTabCount(), channel.name);
        for (const FeedExternal& external : TheFeed().CopyExternals())
            strip->InsertTab(strip->GetTabCount(), external.name);
    }
    // A negative index keeps the tab chosen earlier.
    if (index >= 0) rssTab = index;
    // Only channels are kept as the selection: with 3 channels and 2 externals, index 4 falls back
    // to 0.
    if (rssTab >= static_cast<int32_t>(channels.size())) rssTab = 0;
    if (!strip) return;
    strip->SetSelection(rssTab);
    ShowNewsChannel(rssTab);
}
void CDlgMainBase::ShowNewsChannel(int32_t) {}
bool CDlgMainBase::LoadXmlFile(const char*) { return true; }
void CDlgMainBase::ReleaseUi() {}
bool CDlgMainBase::LoadRemoteExtension(const char*) { return false; }
WindowHandle CDlgMainBase::CreateConsole() { return consoleWindow; }
void CDlgMainBase::ShowPreviewFrame(const PreviewFrameInfo*, Task*) {}
bool CDlgMainBase::OnExit() { return false; }

void CDlgMainBase::ShowConsole(bool show) {
    // CreateConsole may still leave consoleWindow null, hence the second test. The preference is
    // stored in either case.
    if (show && !consoleWindow) CreateConsole();
    if (consoleWindow) consoleWindow->Show(show);
    SetPrefInt("overall.ui.console", show ? 1 : 0);
}

// Items are appended to what the menu already holds; nothing is removed first.
void CDlgMainBase::BuildLanguageMenu(Menu* menu) {
    if (!menu) return;
    const int current = GetPrefInt("overall.ui.language");
    std::string list = GetPrefString("overall.presets.languages");
    int number = 0;
    // Splits at each ';': "a;b" gives "a" as 40501 and "b" as 40502. An empty piece still takes a
    // number, so the ids after it keep their places. An empty list adds nothing.
    for (size_t start = 0; start <= list.size() && !list.empty();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        ++number;
        MenuItem item;
        item.text = list.substr(start, end - start);
        item.id = kFirstLanguageCommand + number;
        if (number == current) item.flags = MenuChecked;
        menu->items.push_back(std::move(item));
        start = end + 1;
    }
    if (current == 0 && !menu->items.empty()) menu->items[0].flags |= MenuChecked;
    DrawMenuBar(hwnd);
}

bool CDlgMainBase::OnInitDialog() {
    BuildMenus();
    // A failure here leaves before the tray icon and the timer exist, so neither has to be undone.
    if (!CDialogWindow::OnInitDialog()) return false;
    SetCaption(nullptr);
    ShowState(static_cast<int32_t>(GetTaskState(nullptr)));
    RestoreLayout();
    trayMode = GetPrefInt("overall.ui.trayConfig");
    if (trayMode) SetTrayIcon(TrayAdd, TheStartup().caption.c_str(), nullptr, nullptr);
    NotifyGui(static_cast<int32_t>(HostEvent::RememberWindow), HostArg(hwnd), 0);
    refreshTimer = kRefreshTimerId;
    SetTimer(refreshTimer, kRefreshPeriodMs);
    return true;
}

bool CDlgMainBase::OnWindowPosChanged(const WindowPos*) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(hwnd);
    // A window that is not a top-level one counts as not minimised. ShowProgress reads this flag
    // to choose the short caption.
    minimised = top && top->IsIconized();
    if (minimised && trayMode == kTrayHideWhenMinimised) hwnd->Hide();
    return false;
}

bool CDlgMainBase::OnClose() {
    // Start-up closes the window again once the loop has ended: nothing is asked twice.
    if (closed_) return true;
    // The question is put in every state but Ready, Error included; a zero answer keeps the
    // window.
    if (GetTaskState(nullptr) != TaskState::Ready &&
        !NotifyGui(static_cast<int32_t>(HostEvent::AskYesNo), HostArg(GuiText("EXIT_CONFIRM")), 0))
        return false;
    EndWindow();
    return true;
}

void CDlgMainBase::EndWindow() {
    // Set first, so that an OnClose arriving during or after the steps below returns at once
    // without asking or ending twice.
    closed_ = true;
    TheStatsWindow().Close();
    StopTask(nullptr);
    KillTimer(refreshTimer);
    if (trayMode > 0) {
        SetTrayIcon(TrayDelete, nullptr, nullptr, nullptr);
        // With the mode at 0 the icon is not deleted a second time, and minimising no longer hides
        // a window that has no icon to bring it back.
        trayMode = 0;
    }
    // Comes last because the derived window posts the quit message here, after the run has been
    // told to stop and the timer is gone.
    OnExit();
}

bool CDlgMainBase::OnTimer(uintptr_t id) {
    if (id != refreshTimer) return false;
    // Asked from the terminal: the user's answer is the signal itself. The
    // program now ends unattended, so the messages the stop raises count down.
    // A box still open is closed first, as nobody answering it would: its
    // modal loop runs below this call, and the worker that asked must go on
    // before the run can stop. The window ends at a tick when none is open.
    if (TerminateRequested()) {
        quitAfterRun = true;
        if (CloseModalDialogs() == 0) EndWindow();
        return true;
    }
    GuiRefreshRequest& request = TheRefreshRequest();
    // Level 0 means no request, and negative ticks hold one back. Ticks of 0 fire now; ticks of 3
    // fire on the third tick, about 750 ms on.
    if (request.level > 0 && request.ticks >= 0 && (request.ticks == 0 || --request.ticks == 0)) {
        Refresh(request.level);
        request = {0, 0};
        // Read afresh after each refresh; 0 when automatic start is switched off.
        AppHost().autoStartDelay =
            GetPrefInt("overall.automation.autoTask") ? GetPrefInt("overall.automation.autoStartDelay") : 0;
    }
    ShowRunningTasks();
    ++guiTicks_;
    ++AppHost().stats.ticks;
    return true;
}

// One queue worker: its task every tick. Two: one task per tick, in turn.
void CDlgMainBase::ShowRunningTasks() {
    const int workers = AppHost().parallelWorkers;
    if (workers == 1) {
        Task* task = FirstTaskWithJob();
        if (!task) return;
        if (task->state == TaskState::Encoding) {
            UpdateTaskStats(task, true);
            ShowProgress(task);
            // Every second tick, so about twice a second.
            if (guiTicks_ % 2 == 0) TheStatsWindow().UpdatePerformanceStats(task);
            ShowTerminalProgress(*task, AppHost().stats.remainingTime);
        }
        // Done in whatever state the task is, so a paused or stopping task's row stays current
        // too.
        TaskList().updateRow(task);
        return;
    }
    if (workers < 2) return;
    QueueSnapshot queue;
    const std::vector<Task*>& tasks = queue.tasks();
    if (tasks.empty()) return;
    Task* selected = TaskList().currentTask();
    // The selected task is not being worked on, so a progress caption left from another task is
    // taken away.
    if (selected && !selected->job) SetCaption(nullptr);
    // The cursor's place in this snapshot, else the start of the queue.
    size_t at = 0;
    while (refreshCursor_ && at < tasks.size() && tasks[at] != refreshCursor_) ++at;
    // The cursor is only compared with the snapshot's pointers, never followed, since its task may
    // have left the queue between ticks.
    if (at == tasks.size()) at = 0;
    while (at < tasks.size() && !tasks[at]->job) ++at;
    // No job from the cursor to the end: this tick shows nothing and the next starts at the front.
    if (at == tasks.size()) {
        refreshCursor_ = nullptr;
        refreshPosition_ = 0;
        return;
    }
    Task* task = tasks[at];
    if (task->state == TaskState::Encoding) {
        UpdateTaskStats(task, true);
        // Bars and caption belong to the selected task alone; the terminal gets each encoding task
        // in its turn.
        if (task == selected) {
            ShowProgress(task);
            TheStatsWindow().UpdatePerformanceStats(task);
        }
        ShowTerminalProgress(*task, AppHost().stats.remainingTime);
    }
    TaskList().updateRow(task);
    refreshPosition_ = static_cast<int32_t>(at + 1);
    // With A and C at work and B idle between them, the ticks show A, C, A: the cursor goes to B,
    // is moved on to C, and then becomes null, which means the front.
    refreshCursor_ = at + 1 < tasks.size() ? tasks[at + 1] : nullptr;
}

// The marks are set as the menu opens, so they follow values changed elsewhere since the last
// time.
bool CDlgMainBase::OnEnterMenuLoop() {
    Menu* menu = GetWindowMenu(hwnd);
    CheckOneOf(menu, kCropModeItems, GetPrefInt("videofilter.crop.mode"));
    CheckOneOf(menu, kFinishActionItems, ActionOnFinish);
    DrawMenuBar(hwnd);
    return false;
}

void CDlgMainBase::UpdateTrayTip() {
    Task* task = TaskList().currentTask();
    if (!task) task = FirstTaskWithJob();
    // A selected task that is not running ends the update, even if another task runs. The time
    // test limits the work, as mouse moves come in quick succession.
    if (!IsRunning(task) || GetTime() - lastTipMs_ < kTrayTipGapMs) return;
    const float overall = GetQueueProgress(task);
    if (overall <= 0.0f) return;
    const RunStats& stats = AppHost().stats;
    const int done = stats.processedFiles + stats.skippedFiles;
    // Finished files count 100 each: 2 done of 4 with the current one at 50 gives (200 + 50) / 4 =
    // 62.5. With no task count the current progress stands alone, which also avoids a division by
    // zero.
    const double whole = stats.tasksInRun > 0 ? (done * 100.0 + overall) / stats.tasksInRun : overall;
    char tip[256];
    std::snprintf(tip, sizeof tip, GuiText("tray_info"), whole, done);
    SetTrayIcon(TrayModify, std::string(tip).substr(0, kTrayTipLimit).c_str(), nullptr, nullptr);
    lastTipMs_ = GetTime();
}

bool CDlgMainBase::OnTrayIcon(uint32_t, uint32_t mouseMessage) {
    switch (mouseMessage) {
        // The tip is worked out only when the pointer moves over the icon, not on the timer.
        case MsgMouseMove: UpdateTrayTip(); break;
        case MsgLButtonDown:
        case MsgLButtonDblClk: OnMenuCommand(40308); break;
        case MsgRButtonUp: ShowPopupMenu(0, MenuTray, 0, 0); break;
        default: break;
    }
    return true;
}

void CDlgMainBase::SetStatusText(int part, const char* text) {
    auto* bar = dynamic_cast<wxStatusBar*>(statusBar);
    // A part the bar does not have is ignored, and null text clears the part.
    if (bar && part >= 0 && part < bar->GetFieldsCount()) bar->SetStatusText(wxString::FromUTF8(text ? text : ""), part);
}

CDlgMainBase* MainWindow() { return g_mainWindow; }
// Stores the pointer only; the window's lifetime stays with the caller.
void SetMainWindow(CDlgMainBase* window) { g_mainWindow = window; }

void WithMainWindow(const std::function<void(CDlgMainBase&)>& call) {
    // The window is tested inside the posted call, so one that has gone before the GUI thread gets
    // there is skipped. Capturing by reference relies on SendToGui waiting for the call.
    SendToGui([&] {
        if (g_mainWindow && g_mainWindow->hwnd) call(*g_mainWindow);
    });
}
