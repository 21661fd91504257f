// The core event handler's log buffer: the recent log lines, shown in the main window.
#include "gui/dlg_main_base.h"
#include "gui/gui_calls.h"
#include "gui/gui_events.h"
#include "gui/notify_gui.h"
#include "gui/startup_state.h"

#include <mutex>

namespace {

constexpr size_t kLogLimit = 16384;
constexpr size_t kLogCutFrom = 256;

struct LogBuffer {
    std::mutex mutex;  // the text only; never held while calling out
    std::string text;
    bool showPending = false;
};

LogBuffer& Buffer() {
    static LogBuffer buffer;
    return buffer;
}

// The main window shows the whole buffer; lines that come while a showing is
// queued are shown with it.
void ShowBuffer() {
    LogBuffer& b = Buffer();
    std::string text;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        text = b.text;
        b.showPending = false;
    }
    if (CDlgMainBase* main = MainWindow(); main && main->hwnd) main->ShowLog(text.c_str());
}

}  // namespace

void AddLogLine(const char* line) {
    PumpingLock gui(GuiMutex(), GuiMutexWaitLimit(-1));
    LogBuffer& b = Buffer();
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        if (b.text.size() > kLogLimit) {
            size_t cut = b.text.find('\r', kLogCutFrom);
            b.text.erase(0, cut == std::string::npos ? b.text.size() : cut);
        }
        if (!b.text.empty()) b.text += "\r\n";
        b.text += line ? line : "";
        if (b.showPending) return;
        b.showPending = true;
    }
    if (PostToGui(ShowBuffer) != 0) {
        std::lock_guard<std::mutex> lock(b.mutex);
        b.showPending = false;
    }
}

std::string LogBufferText() {
    LogBuffer& b = Buffer();
    std::lock_guard<std::mutex> lock(b.mutex);
    return b.text;
}

void ClearLogBuffer() {
    LogBuffer& b = Buffer();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.text.clear();
}
