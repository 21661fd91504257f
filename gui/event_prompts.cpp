// The core event handler's prompts: messages, questions and the three-way box.
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "gui/gui_calls.h"
#include "gui/gui_events.h"
#include "gui/message_box.h"
#include "gui/startup_state.h"
#include "gui/terminal_output.h"
#include "gui/terminate_signals.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

// Prompts running their modal loop on the GUI thread right now.
std::atomic<int> g_openPrompts{0};

// Runs a modal box on the GUI thread, counted as an open prompt; -1 when it cannot be shown.
intptr_t RunPromptModal(const std::function<intptr_t()>& show) {
    intptr_t result = -1;
    SendToGui([&] {
        ++g_openPrompts;
        result = show();
        --g_openPrompts;
    });
    return result;
}

uint32_t PromptCountdownSetting() { return static_cast<uint32_t>(std::max(0, GetPrefInt("overall.ui.promptCountDown"))); }

// Nobody may be there to answer: the program ends after the run, or the computer is shut down.
bool Unattended() { return ActionOnFinish > 0 || quitAfterRun; }

// The terminal shows what the box asks and, for a question, the answer it got.
void EchoAnswer(int32_t kind, int32_t answer) {
    if (kind == PromptMessage) return;
    const char* yes = kind == PromptQuestion ? "Yes" : "OK";
    const char* no = kind == PromptQuestion ? "No" : "Cancel";
    WriteTerminalLine(std::string("  -> ") + (answer ? yes : no));
}

const char* ThreeWayAnswerName(intptr_t answer) {
    return answer == kAnswerYes ? "Yes" : answer == kAnswerNo ? "No" : "Cancel";
}

}  // namespace

int GuiMutexWaitLimit(int timeoutMs) { return IsGuiThread() && g_openPrompts > 0 ? 0 : timeoutMs; }

uint32_t UnattendedCountdown() {
    const uint32_t half = PromptCountdownSetting() / 2;
    return quitAfterRun && half == 0 ? 1 : half;
}

uint32_t MessageCountdown() {
    if (Unattended()) return UnattendedCountdown();
    if (GetTaskState(nullptr) != TaskState::Ready || AppHost().autoStartDelay != 0) return PromptCountdownSetting();
    return 0;
}

uint32_t QuestionCountdown() { return Unattended() ? UnattendedCountdown() : PromptCountdownSetting(); }

int32_t ShowPrompt(int32_t kind, const char* text, const char* caption, uint32_t countdown, bool persistBox,
                   bool* persisted) {
    WriteTerminalLine(text ? text : "");
    // The program is ending: nobody is asked any more.
    if (TerminateRequested()) {
        EchoAnswer(kind, 0);
        return 0;
    }
    PumpingLock lock(GuiMutex(), GuiMutexWaitLimit(-1));
    CDlgPrompt prompt;
    prompt.kind = kind;
    prompt.text = text;
    prompt.caption = caption;
    prompt.countdown = countdown;
    prompt.showPersistChoice = persistBox;
    intptr_t answer = RunPromptModal([&] { return prompt.Show(); });
    if (persisted) *persisted = prompt.persistChoice;
    if (answer < 0) answer = prompt.timeoutResult;
    EchoAnswer(kind, static_cast<int32_t>(answer));
    return static_cast<int32_t>(answer);
}

int32_t AskYesNoCancel(const char* question) {
    switch (TheStartup().assumedAnswer) {
        case AssumeYes: return kAnswerYes;
        case AssumeNo: return kAnswerNo;
        case AssumeCancel: return kAnswerCancel;
        default: break;
    }
    WriteTerminalLine(question ? question : "");
    if (TerminateRequested()) {
        WriteTerminalLine(std::string("  -> ") + ThreeWayAnswerName(kAnswerCancel));
        return kAnswerCancel;
    }
    PumpingLock lock(GuiMutex(), GuiMutexWaitLimit(-1));
    // Owned by the focused window of the asking thread; a worker has none.
    const bool fromGuiThread = IsGuiThread();
    // Unanswered, "No": an output already there is kept under a new name, never lost.
    const BoxCountdown countdown{Unattended() ? UnattendedCountdown() : 0, wxID_NO};
    intptr_t answer = RunPromptModal([&]() -> intptr_t {
        wxWindow* focus = fromGuiThread ? wxWindow::FindFocus() : nullptr;
        switch (ShowMessageBox(focus ? wxGetTopLevelParent(focus) : nullptr, question, "Confirm",
                               wxYES_NO | wxCANCEL | wxICON_QUESTION | wxSTAY_ON_TOP, countdown)) {
            case wxID_YES: return kAnswerYes;
            case wxID_NO: return kAnswerNo;
            default: return kAnswerCancel;
        }
    });
    if (answer < 0) answer = kAnswerCancel;
    WriteTerminalLine(std::string("  -> ") + ThreeWayAnswerName(answer));
    return static_cast<int32_t>(answer);
}
