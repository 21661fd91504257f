#include "gui/window_xid.h"

#include <wx/window.h>

#include <dlfcn.h>

namespace {

// GDK is loaded with the toolkit; its X11 calls are looked up there rather than
// compiled against, so the build needs no GTK headers of its own.
using EnsureNativeFn = int (*)(GdkWindow*);
using GetXidFn = unsigned long (*)(GdkWindow*);
using FlushFn = void (*)();

template <typename Fn>
Fn LoadedFunction(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

uint64_t GetWindowXid(WindowHandle window) {
    if (!window) return 0;
    GdkWindow* drawing = window->GTKGetDrawingWindow();
    static const auto ensureNative = LoadedFunction<EnsureNativeFn>("gdk_window_ensure_native");
    static const auto getXid = LoadedFunction<GetXidFn>("gdk_x11_window_get_xid");
    static const auto flush = LoadedFunction<FlushFn>("gdk_flush");
    if (!drawing || !ensureNative || !getXid || !flush || !ensureNative(drawing)) return 0;
    // The window made native exists for other clients only once the X server has had the request.
    flush();
    return getXid(drawing);
}
