/*
 * Turns host event codes into GUI actions: one switch picks the case, and the two integers that
 * come with the code are read as text, number or pointer depending on it. Questions end in
 * ShowPrompt unless a start-up answer settles them first, while window changes run inside
 * WithMainWindow. The text of the last message stays in a thread-local string until
 * TakeTaskMessage collects it on the same thread. Questions return their answer, handled notices
 * mostly 0.
 */
#include "gui/notify_gui.h"

#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "gui/control_access.h"
#include "gui/dlg_main_base.h"
#include "gui/gui_calls.h"
#include "gui/gui_events.h"
#include "gui/refresh_request.h"
#include "gui/startup_state.h"
#include "gui/task_list_link.h"
#include "gui/terminal_output.h"
#include "gui/window_route.h"

#include <string>
#include <utility>

namespace {

constexpr int kExpertViewLog = 4;
// Added to the answer as a separate bit, so an answer of 1 with the box ticked comes back as 17;
// answers themselves must stay below 16.
constexpr int32_t kPersistTicked = 0x10;

// Each queue worker's own: the messages of the task it runs.
thread_local std::string t_taskMessage;

// The text is stored before the prompt opens; a later message on the same thread replaces it.
void ShowMessage(const char* text, const char* caption) {
    t_taskMessage = text ? text : "";
    ShowPrompt(PromptMessage, text, caption, MessageCountdown());
}

// The order matters: a start delay above 0 answers 1 even when AssumeNo is set. AssumeCancel
// settles nothing here and leads to the prompt.
int32_t AskYesNo(const char* question, const char* caption) {
    int32_t assumed = TheStartup().assumedAnswer;
    if (assumed == AssumeYes || AppHost().autoStartDelay > 0) return 1;
    if (assumed == AssumeNo) return 0;
    return ShowPrompt(PromptQuestion, question, caption, QuestionCountdown());
}

int32_t AskPersistChoice(const char* question) {
    bool ticked = false;
    int32_t answer = ShowPrompt(PromptQuestion, question, nullptr, QuestionCountdown(), true, &ticked);
    return answer + (ticked ? kPersistTicked : 0);
}

// Here AssumeCancel counts as no, and the start delay plays no part.
int32_t AskOkCancel(const char* text) {
    switch (TheStartup().assumedAnswer) {
        case AssumeYes: return 1;
        case AssumeNo:
        case AssumeCancel: return 0;
        default: return ShowPrompt(PromptConfirm, text, nullptr, QuestionCountdown());
    }
}

void ShowPreviewFrame(const PreviewFrameInfo* frame, Task* task) {
    WithMainWindow([&](CDlgMainBase& main) {
        // With several workers, frames of tasks other than the current one are dropped, so the
        // preview does not jump between them; a frame without a task is shown.
        if (AppHost().parallelWorkers == 1 || !task || task == TaskList().currentTask())
            main.ShowPreviewFrame(frame, task);
    });
}

}  // namespace

// Taking empties the string, so a second call without a new message in between gives an empty
// text.
std::string TakeTaskMessage() { return std::exchange(t_taskMessage, std::string()); }

int32_t NotifyGui(int32_t event, intptr_t first, intptr_t second) {
    // Converted before the code is known; only cases that carry text use it, since elsewhere this
    // argument is a number or a pointer.
    const char* text = HostText(first);
    switch (static_cast<HostEvent>(event)) {
        case HostEvent::ConsoleText:
            WriteToolText(text ? text : "");
            return 0;
        case HostEvent::ErrorMessage:
        case HostEvent::InfoMessage:
            ShowMessage(text, HostText(second));
            return 0;
        case HostEvent::CommandLine:
            WriteToolText(std::string("\n# ") + (text ? text : "") + "\n\n");
            return 0;
        case HostEvent::AskYesNoCancel: return AskYesNoCancel(text);
        case HostEvent::AskYesNo: return AskYesNo(text, HostText(second));
        case HostEvent::AskPersistChoice: return AskPersistChoice(text);
        case HostEvent::AskOkCancel: return AskOkCancel(text);
        case HostEvent::AskTimed:
            // A negative time becomes 0; cast directly, -1 would turn into 4294967295.
            return ShowPrompt(PromptQuestion, text, nullptr, static_cast<uint32_t>(second > 0 ? second : 0));
        case HostEvent::LogLine:
            AddLogLine(text);
            return 0;
        case HostEvent::StatusText:
            WithMainWindow([text](CDlgMainBase& main) { main.SetCaption(text); });
            return 0;
        case HostEvent::TaskStateChanged: {
            const char* status = HostText(second);
            WithMainWindow([first, status](CDlgMainBase& main) {
                if (status) main.SetStatusText(0, status);
                else main.ShowState(static_cast<int32_t>(first));
            });
            return 0;
        }
        case HostEvent::RefreshRequest:
            WithMainWindow([first, second](CDlgMainBase&) {
                RequestGuiRefresh(static_cast<int32_t>(first), static_cast<int32_t>(second));
            });
            return 0;
        case HostEvent::QueueChanged:
            SendToGui([] { TaskList().refill(); });
            return 0;
        case HostEvent::ExpertViewText:
            if (GetPrefInt("overall.ui.expertView") != kExpertViewLog) return 0;
            WithMainWindow([text](CDlgMainBase& main) {
                if (main.logEdit) SetWindowText(main.logEdit, text ? text : "");
            });
            return 0;
        case HostEvent::TaskStarted: return OnTaskStarted(reinterpret_cast<Task*>(first), static_cast<int>(second));
        case HostEvent::TaskFinished: return OnTaskFinished(reinterpret_cast<Task*>(first), static_cast<int>(second));
        case HostEvent::QueueRunStarting: return OnQueueRunStarting();
        case HostEvent::QueueRunFinished: return OnQueueRunFinished();
        case HostEvent::TextCommand:
            // Carried out before the sender goes on.
            WithMainWindow([first, second](CDlgMainBase& main) {
                // The arguments swap places: the second goes ahead of the first in the window
                // message.
                SendWindowMessage(main.hwnd, MsgApp, static_cast<uintptr_t>(second), first);
            });
            return 0;
        case HostEvent::PreviewFrame:
            ShowPreviewFrame(reinterpret_cast<const PreviewFrameInfo*>(first), reinterpret_cast<Task*>(second));
            return 0;
        case HostEvent::ImageSequenceSelected:
        case HostEvent::PrefsImported: return 0;
        case HostEvent::RememberWindow:
            AppHost().mainWindow = reinterpret_cast<void*>(first);
            return 0;
        default: return 1;
    }
}
