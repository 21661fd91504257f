// CDlgUrl: the one-line text prompt (dialog 250): a caption, two lines of
// label, a field that starts with the given text, and OK.
#pragma once

#include "gui/dialog_window.h"

#include <string>

enum UrlDialogId : int {
    DialogUrl = 250,
    UrlLabel = 1271,
    UrlEdit = 1090,
};

class CDlgUrl final : public CDialogWindow {
public:
    // Modal under the parent: the text entered (an empty field keeps the
    // initial text), or "" when that is empty. confirmed tells whether OK
    // ended it; the close box keeps the initial text but confirms nothing.
    std::string Prompt(WindowHandle parent, const char* caption, const char* label, const char* initial);

    bool OnInit() override;
    bool OnCommand(int id) override;
    bool OnClose() override;

    std::string result;
    bool confirmed = false;

private:
    const char* caption_ = "";
    const char* label_ = "";
};
