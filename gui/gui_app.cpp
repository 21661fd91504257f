#include "gui/gui_app.h"

#include "gui/gui_calls.h"
#include "gui/match_table.h"
#include "kzcommon/diagnostics.h"
#include "platform/start_lock.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>

namespace {

class CGuiApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Calls queued from other threads are run by the toolkit's event loop, and
// by every modal loop, as soon as the GUI thread gets to its events.
void WakeEventLoop() {
    if (wxTheApp) wxTheApp->CallAfter([] { DrainGuiQueue(); });
}

// A toolkit assertion is a fault of ours: it goes to the log rather than into
// a dialog that would stop an unattended run.
void LogAssertion(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    Diagnose("gui: toolkit assertion %s failed in %s (%s:%d): %s", static_cast<const char*>(cond.utf8_str()),
             static_cast<const char*>(func.utf8_str()), static_cast<const char*>(file.utf8_str()), line,
             static_cast<const char*>(msg.utf8_str()));
}

bool g_started = false;

}  // namespace

int StartGuiToolkit(int& argc, char** argv) {
    if (g_started) return 0;
    // Without a display the toolkit would try to show its complaint in a window.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        Diagnose("gui: no display (DISPLAY is not set)");
        return -1;
    }
    // Players draw into our windows by their X window ids, which GTK gives only on X11.
    SetEnvironmentValue("GDK_BACKEND", "x11");
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(new CGuiApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return -1;
    }
    wxSetAssertHandler(LogAssertion);
    OpenGuiQueue();
    SetGuiWakeHook(WakeEventLoop);
    g_started = true;
    return 0;
}

void StopGuiToolkit() {
    if (!g_started) return;
    SetGuiWakeHook(nullptr);
    CloseGuiQueue();
    wxTheApp->OnExit();
    // The toolkit deletes the windows that are left; their objects are unbound as they go.
    wxEntryCleanup();
    TheMatchTable().Clear();
    g_started = false;
}
