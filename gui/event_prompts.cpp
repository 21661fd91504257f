// The core event handler's prompts: messages, questions and the three-way box.
#include "core/engine_host.h"
#include "core/host_event.h"
#include "core/pref_access.h"
#include "core/task_queue.h"
#include "gui/gui_calls.h"
#include "gui/gui_events.h"
#include "gui/message_box.h"
#include "gui/startup_state.h"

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

}  // namespace

int GuiMutexWaitLimit(int timeoutMs) { return IsGuiThread() && g_openPrompts > 0 ? 0 : timeoutMs; }

uint32_t MessageCountdown() {
    uint32_t countdown = PromptCountdownSetting();
    if (ActionOnFinish > 0 || quitAfterRun) return countdown / 2;
    if (GetTaskState(nullptr) != TaskState::Ready || AppHost().autoStartDelay != 0) return countdown;
    return 0;
}

uint32_t QuestionCountdown() {
    uint32_t countdown = PromptCountdownSetting();
    return ActionOnFinish > 0 ? countdown / 2 : countdown;
}

int32_t ShowPrompt(int32_t kind, const char* text, const char* caption, uint32_t countdown, bool persistBox,
                   bool* persisted) {
    PumpingLock lock(GuiMutex(), GuiMutexWaitLimit(-1));
    CDlgPrompt prompt;
    prompt.kind = kind;
    prompt.text = text;
    prompt.caption = caption;
    prompt.countdown = countdown;
    prompt.showPersistChoice = persistBox;
    intptr_t answer = RunPromptModal([&] { return prompt.Show(); });
    if (persisted) *persisted = prompt.persistChoice;
    return static_cast<int32_t>(answer < 0 ? prompt.timeoutResult : answer);
}

int32_t AskYesNoCancel(const char* question) {
    switch (TheStartup().assumedAnswer) {
        case AssumeYes: return kAnswerYes;
        case AssumeNo: return kAnswerNo;
        case AssumeCancel: return kAnswerCancel;
        default: break;
    }
    PumpingLock lock(GuiMutex(), GuiMutexWaitLimit(-1));
    // Owned by the focused window of the asking thread; a worker has none.
    const bool fromGuiThread = IsGuiThread();
    intptr_t answer = RunPromptModal([&]() -> intptr_t {
        wxWindow* focus = fromGuiThread ? wxWindow::FindFocus() : nullptr;
        switch (ShowMessageBox(focus ? wxGetTopLevelParent(focus) : nullptr, question, "Confirm",
                               wxYES_NO | wxCANCEL | wxICON_QUESTION | wxSTAY_ON_TOP)) {
            case wxID_YES: return kAnswerYes;
            case wxID_NO: return kAnswerNo;
            default: return kAnswerCancel;
        }
    });
    return static_cast<int32_t>(answer < 0 ? kAnswerCancel : answer);
}
