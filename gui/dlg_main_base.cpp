#include "gui/dlg_main_base.h"

#include "core/engine_host.h"
#include "core/task_queue.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"
#include "gui/notify_gui.h"
#include "gui/startup_state.h"

#include <wx/statusbr.h>

#include <string>

namespace {

constexpr size_t kCaptionLimit = 127;

CDlgMainBase* g_mainWindow = nullptr;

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

void CDlgMainBase::SetCaption(const char* text) {
    std::string caption = TheStartup().caption;
    if (text) caption = (caption + " - " + text).substr(0, kCaptionLimit);
    SetText(caption.c_str());
}

void CDlgMainBase::Refresh(int32_t) {}

void CDlgMainBase::ShowState(int32_t state) {
    const char* key = StateKey(state);
    const char* text = key ? GuiText(key) : "";
    if (*text) SetStatusText(0, text);
}

void CDlgMainBase::UpdateStats() {}
WindowHandle CDlgMainBase::CreateMainWindow() { return nullptr; }
void CDlgMainBase::ShowLog(const char*) {}
void CDlgMainBase::ShowPreviewFrame(const PreviewFrameInfo*, Task*) {}
bool CDlgMainBase::OnExit() { return false; }

bool CDlgMainBase::OnInitDialog() {
    if (!CDialogWindow::OnInitDialog()) return false;
    SetCaption(nullptr);
    ShowState(static_cast<int32_t>(GetTaskState(nullptr)));
    NotifyGui(static_cast<int32_t>(HostEvent::RememberWindow), HostArg(hwnd), 0);
    return true;
}

bool CDlgMainBase::OnClose() {
    if (GetTaskState(nullptr) != TaskState::Ready) {
        if (!NotifyGui(static_cast<int32_t>(HostEvent::AskYesNo), HostArg(GuiText("EXIT_CONFIRM")), 0)) return false;
        SetTaskState(nullptr, TaskState::Stopping);
    }
    OnExit();
    return true;
}

void CDlgMainBase::SetStatusText(int part, const char* text) {
    auto* bar = dynamic_cast<wxStatusBar*>(statusBar);
    if (bar && part >= 0 && part < bar->GetFieldsCount()) bar->SetStatusText(wxString::FromUTF8(text ? text : ""), part);
}

CDlgMainBase* MainWindow() { return g_mainWindow; }
void SetMainWindow(CDlgMainBase* window) { g_mainWindow = window; }

void WithMainWindow(const std::function<void(CDlgMainBase&)>& call) {
    SendToGui([&] {
        if (g_mainWindow && g_mainWindow->hwnd) call(*g_mainWindow);
    });
}
