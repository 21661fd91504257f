// A real modal dialog standing in for a file or folder dialog, for the tests
// that show the servers answer while a command's dialog is open.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>

namespace gui_test {

// Whether the stand-in is open; set by the test once a request was answered meanwhile.
inline std::atomic<bool> g_dialogOpen{false};
inline std::atomic<bool> g_answeredMeanwhile{false};

// Open until g_answeredMeanwhile is set, or 10 s.
inline void ShowModalStandIn(const char* title) {
    wxDialog dialog(nullptr, wxID_ANY, title);
    wxTimer timer;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (g_answeredMeanwhile || ++ticks > 200) dialog.EndModal(wxID_CANCEL);
    });
    timer.Start(50);
    g_dialogOpen = true;
    dialog.ShowModal();
    g_dialogOpen = false;
}

}  // namespace gui_test
