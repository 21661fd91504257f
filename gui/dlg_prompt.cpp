/*
 * Runs one modal box from its set-up to its result. Show checks the kind and enters the dialog,
 * OnInitDialog dresses the buttons for that kind and starts the countdown, and the click, close
 * and timer handlers all leave through Finish. The caller's fields are working state: a missing
 * caption is filled in and the countdown is used up while the box is open.
 */
#include "gui/dlg_prompt.h"

#include "core/host/one_arg_format.h"
#include "gui/current_task.h"
#include "gui/gui_strings.h"
#include "gui/resource_ids.h"
#include "gui/web_links.h"

#include <string>

namespace {

constexpr uintptr_t kCountdownTimer = 0;
// Error codes of tasks that have an explanation page.
constexpr int32_t kLastExplainedError = 18;

// True for codes 1 to 18 of the current task; with 0, a negative code or 19 the link text is not
// set.
bool ExplainedError(int32_t* code) { return GetCurrentTaskError(code) && *code > 0 && *code <= kLastExplainedError; }

}  // namespace

intptr_t CDlgPrompt::Show() {
    persistChoice = false;
    // The kinds are consecutive, so two comparisons reject a bad value before any window is made.
    if (kind < PromptMessage || kind > PromptQuestion) return -1;
    return DoModal(&ProgramModule(), DialogPrompt, nullptr);
}

bool CDlgPrompt::OnInitDialog() {
    CenterOnScreen();
    const char* defaultTitle = nullptr;
    switch (kind) {
        case PromptMessage:
            ShowItem(IdCancel, false);
            CenterButton();
            SetItemText(IdOk, GuiText("prompt_ok"));
            defaultTitle = "message";
            break;
        case PromptConfirm:
            SetItemText(IdOk, GuiText("prompt_ok"));
            SetItemText(IdCancel, GuiText("prompt_cancel"));
            defaultTitle = "confirm";
            break;
        case PromptQuestion:
            SetItemText(IdOk, GuiText("prompt_yes"));
            SetItemText(IdCancel, GuiText("prompt_no"));
            defaultTitle = "prompt";
            break;
        default: break;
    }
    // The default is kept in caption, not just shown, because OnTimer builds each countdown title
    // from it.
    if (!caption && defaultTitle) caption = GuiText(defaultTitle);
    SetText(caption ? caption : "");
    SetItemText(PromptText, text ? text : "");
    SetItemText(PromptPersistCheck, GuiText("persist_choice"));
    ShowItem(PromptPersistCheck, showPersistChoice);
    int32_t code = 0;
    if (ExplainedError(&code)) {
        ShowItem(PromptErrorLink, true);
        SetItemText(PromptErrorLink, FormatOneArg(GuiText("prompt_errcode"), static_cast<long long>(code), 255).c_str());
    }
    if (countdown) {
        SetTimer(kCountdownTimer, 1000);
        // The first tick is made by hand so that the title shows the full time at once. With
        // countdown 3 it reads 3 now, then 2, 1 and 0 at one-second steps, and the box closes on
        // 0, three seconds after opening.
        OnTimer(kCountdownTimer);
    }
    return false;
}

bool CDlgPrompt::OnTimer(uintptr_t) {
    std::string title = caption ? std::string(caption) + " - " : std::string();
    title += FormatOneArg(GuiText("prompt_countdown"), static_cast<long long>(countdown), 255);
    SetText(title.c_str());
    if (countdown == 0) OnClose();
    else --countdown;
    return true;
}

void CDlgPrompt::Finish(intptr_t result) {
    // Stopped first, so that no further tick reaches a dialog that is ending.
    KillTimer(kCountdownTimer);
    EndDialog(result);
}

bool CDlgPrompt::OnClicked(int id, int, WindowHandle) {
    switch (id) {
        case IdOk: Finish(1); break;
        case IdCancel: Finish(0); break;
        case PromptPersistCheck: persistChoice = IsChecked(PromptPersistCheck); break;
        case PromptErrorLink: {
            int32_t code = 0;
            if (GetCurrentTaskError(&code)) OpenInBrowser(ErrorCodePageUrl(code));
            // Following the link also answers the box, with the same result as OK.
            Finish(1);
            break;
        }
        default: return false;
    }
    return true;
}

bool CDlgPrompt::OnClose() {
    // An expired countdown and a close request both end here, so both give timeoutResult, which is
    // 0 unless the caller set it.
    Finish(timeoutResult);
    return true;
}
