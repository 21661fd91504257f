#include "gui/x11_window_ops.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <mutex>

namespace {

std::mutex g_displayMutex;

// The connection opened on first use and kept for the rest of the run; null without a display.
Display* OpsDisplay() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// Runs the call on the connection under its lock, then hands the requests to the server.
template <typename Call>
void WithDisplay(Call call) {
    std::lock_guard<std::mutex> lock(g_displayMutex);
    Display* display = OpsDisplay();
    if (!display) return;
    call(display);
    XFlush(display);
}

}  // namespace

ScreenSize PrimaryScreenSize() {
    ScreenSize size;
    WithDisplay([&](Display* d) {
        size.width = DisplayWidth(d, DefaultScreen(d));
        size.height = DisplayHeight(d, DefaultScreen(d));
    });
    return size;
}

void MoveResizeXWindow(uint64_t window, int x, int y, int width, int height) {
    if (!window || width <= 0 || height <= 0) return;
    WithDisplay([&](Display* d) {
        XMoveResizeWindow(d, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    });
}

void SetXWindowOpacity(uint64_t window, int alpha) {
    if (!window) return;
    const int clamped = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    // The property is 32 bits of opacity: 255 becomes 0xffffffff.
    const unsigned long opacity = static_cast<unsigned long>(clamped) * 0x01010101ul;
    WithDisplay([&](Display* d) {
        Atom property = XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False);
        XChangeProperty(d, window, property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&opacity), 1);
    });
}

void KeepXWindowAbove(uint64_t window) {
    if (!window) return;
    WithDisplay([&](Display* d) {
        Atom state = XInternAtom(d, "_NET_WM_STATE", False);
        Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
        // Read by the window manager when the window is mapped.
        XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&above), 1);
    });
}

void ShowXWindow(uint64_t window, bool show) {
    if (!window) return;
    WithDisplay([&](Display* d) {
        if (show) XMapRaised(d, window);
        else XUnmapWindow(d, window);
    });
}

void RaiseXWindow(uint64_t window) {
    if (!window) return;
    WithDisplay([&](Display* d) { XRaiseWindow(d, window); });
}
