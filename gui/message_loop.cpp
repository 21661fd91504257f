#include "gui/message_loop.h"

#include "gui/gui_calls.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>

#include <atomic>

namespace {

std::atomic<bool> g_quit{false};
std::atomic<int> g_exitCode{0};

// Only the main loop itself is ended: ending a nested modal loop would answer
// that dialog instead.
void EndMainLoopWhenActive() {
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    if (g_quit && active && active->IsMain()) wxTheApp->ExitMainLoop();
}

void OnIdle(wxIdleEvent& event) {
    EndMainLoopWhenActive();
    event.Skip();
}

}  // namespace

int RunMessageLoop() {
    // A quit that came before the loop ends it at its first idle moment.
    wxTheApp->Bind(wxEVT_IDLE, OnIdle);
    wxTheApp->MainLoop();
    wxTheApp->Unbind(wxEVT_IDLE, OnIdle);
    g_quit = false;
    return g_exitCode.exchange(0);
}

void PostQuitMessage(int exitCode) {
    PostToGui([exitCode] {
        g_exitCode = exitCode;
        g_quit = true;
        EndMainLoopWhenActive();
    });
}

void DiscardQuitMessage() {
    DrainGuiQueue();
    g_quit = false;
    g_exitCode = 0;
}

int CloseModalDialogs() {
    int closing = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (!dialog || !dialog->IsModal()) continue;
        dialog->Close();
        ++closing;
    }
    return closing;
}
