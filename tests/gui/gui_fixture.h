// What the GUI tests share: the toolkit started once per test program on the
// virtual display, waits that let the toolkit and the call queue run, actions
// queued for later (to act inside a modal loop), and the real "kzgui" strings.
#pragma once

#include "gui/gui_app.h"
#include "gui/gui_calls.h"
#include "gui/gui_strings.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/slider.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace gui_test {

// A toolkit assertion is a failed test.
inline void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " (" << file.utf8_str()
                  << ":" << line << "): " << msg.utf8_str();
}

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        if (StartGuiToolkit(argc, argv) != 0) {
            // A failure here would only skip the tests; without a display they must fail.
            std::fprintf(stderr, "gui tests: the toolkit cannot start (no display)\n");
            std::exit(1);
        }
        wxSetAssertHandler(FailOnAssert);
        ASSERT_EQ(0, GuiStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzgui", 0));
    }
    void TearDown() override { StopGuiToolkit(); }
};

inline const bool kToolkitRegistered = (::testing::AddGlobalTestEnvironment(new ToolkitEnvironment), true);

// Lets the toolkit handle its events (drawing, timers, deferred deletions) and
// runs queued calls until done() or the time-out; true when done.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        DrainGuiQueue();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

// Actions queued to the GUI thread after a delay, from a helper thread; they
// run in whatever loop the GUI thread is in then, modal loops included.
class Later {
public:
    // Runs what is still queued, so no action outlives the objects it uses.
    ~Later() {
        for (std::thread& t : threads_) t.join();
        DrainGuiQueue();
    }
    void Run(int delayMs, GuiCall call) {
        threads_.emplace_back([delayMs, call = std::move(call)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            PostToGui(std::move(call));
        });
    }

private:
    std::vector<std::thread> threads_;
};

// A real mouse click through the X server, near the control's left edge
// (where a check box or radio button has its box), once it is on the screen.
inline void RealClick(wxWindow* control) {
    ASSERT_TRUE(PumpUntil([control] { return control->IsShownOnScreen(); }));
    PumpFor(100);
    wxRect r = control->GetScreenRect();
    wxUIActionSimulator mouse;
    mouse.MouseMove(wxPoint(r.x + 8, r.y + r.height / 2));
    mouse.MouseClick();
}

// What a track bar sends while it is dragged (THUMBTRACK) and when it is let go (CHANGED).
inline void SendScroll(wxSlider* slider, wxEventType type, int position) {
    slider->SetValue(position);
    wxScrollEvent e(type, slider->GetId(), position, wxHORIZONTAL);
    e.SetEventObject(slider);
    slider->ProcessWindowEvent(e);
}

// The top-level windows that are still on their way out or shown.
inline size_t TopLevelCount() {
    wxTheApp->ProcessIdle();
    return wxTopLevelWindows.GetCount();
}

}  // namespace gui_test
