// CDlgPrompt: the one modal message and question box of the GUI. It shows a
// text with OK (a message), OK and Cancel (a confirmation) or Yes and No (a
// question), may answer by itself when a countdown runs out, may offer a check
// box that remembers the choice, and offers the explanation page of the current
// task's error code. It can be shown from any thread.
#pragma once

#include "gui/cwindow.h"

#include <cstdint>

enum PromptKind : int32_t {
    PromptMessage = 0,
    PromptConfirm = 1,
    PromptQuestion = 2,
};

class CDlgPrompt : public CWindow {
public:
    // Sets kind, text and the rest as wanted, then shows dialog 293: 1 for
    // OK/Yes, 0 for Cancel/No and the close box, timeoutResult when the
    // countdown runs out; -1 when it could not be shown. persistChoice holds
    // the check box's last state afterwards.
    intptr_t Show();

    bool OnInitDialog() override;
    bool OnClicked(int id, int code, WindowHandle control) override;
    bool OnClose() override;
    bool OnTimer(uintptr_t id) override;

    int32_t kind = PromptMessage;
    const char* caption = nullptr;  // borrowed; null: the kind's default title
    const char* text = nullptr;     // borrowed
    uint32_t countdown = 0;         // seconds; 0: none
    bool showPersistChoice = false;
    int32_t timeoutResult = 0;
    bool persistChoice = false;

private:
    void Finish(intptr_t result);
};
