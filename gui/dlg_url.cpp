/*
 * Asks for one line of text: Prompt puts the initial text in result and runs the modal dialog, and
 * OK replaces it when the field is not empty.
 */
#include "gui/dlg_url.h"

namespace {

constexpr size_t kUrlCharacters = 511;

}  // namespace

std::string CDlgUrl::Prompt(WindowHandle parent, const char* caption, const char* label, const char* initial) {
    result = initial ? initial : "";
    // These members only point at the caller's strings, which suffices because the dialog ends
    // before Prompt returns.
    caption_ = caption ? caption : "";
    label_ = label ? label : "";
    confirmed = false;
    DoModal(&ProgramModule(), DialogUrl, parent);
    return result;
}

bool CDlgUrl::OnInit() {
    SetText(caption_);
    SetItemText(UrlLabel, label_);
    SetItemText(UrlEdit, result.c_str());
    return true;
}

bool CDlgUrl::OnCommand(int id) {
    if (id != IdOk) return false;
    const std::string typed = GetItemText(UrlEdit).substr(0, kUrlCharacters);
    if (!typed.empty()) result = typed;
    confirmed = true;
    EndDialog(1);
    return true;
}

bool CDlgUrl::OnClose() {
    EndDialog(0);
    return true;
}
