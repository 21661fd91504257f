/*
 * Runs a modal wx message box and, when a countdown is given, uses a timer on the same thread to
 * retitle it each second and finally answer it.
 */
#include "gui/message_box.h"

#include "core/host/one_arg_format.h"
#include "gui/gui_strings.h"

#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <string>

namespace {

constexpr int kTickMs = 1000;

}  // namespace

int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, long style,
                   const BoxCountdown& countdown) {
    const std::string title = caption ? caption : "";
    wxGenericMessageDialog box(owner, wxString::FromUTF8(text ? text : ""), wxString::FromUTF8(title), style);
    wxTimer timer;
    uint32_t left = countdown.seconds;
    // With 2 seconds the title shows 2 at once, 1 a second later, then 0 as the box ends. The
    // direct call below comes before ShowModal, but left is at least 1 there, so it cannot reach
    // EndModal.
    auto tick = [&] {
        std::string shown = title.empty() ? std::string() : title + " - ";
        shown += FormatOneArg(GuiText("prompt_countdown"), static_cast<long long>(left), 255);
        box.SetTitle(wxString::FromUTF8(shown));
        if (left > 0) {
            --left;
            return;
        }
        timer.Stop();
        box.EndModal(countdown.answer);
    };
    if (countdown.seconds > 0) {
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { tick(); });
        tick();
        timer.Start(kTickMs);
    }
    return box.ShowModal();
}
