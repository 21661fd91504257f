// What a top-level image box asks of its X window that SDL 1.2 does not
// offer: place and size, opacity, being kept above, shown, hidden, raised.
// The calls go through one X connection of their own, serialised, so any
// thread may make them; the window itself belongs to SDL's connection.
#pragma once

#include <cstdint>

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The primary screen; zeros when there is no display.
ScreenSize PrimaryScreenSize();
void MoveResizeXWindow(uint64_t window, int x, int y, int width, int height);
// 0 transparent to 255 opaque, as a compositing window manager reads it.
void SetXWindowOpacity(uint64_t window, int alpha);
// Asks the window manager to keep the window above the others.
void KeepXWindowAbove(uint64_t window);
void ShowXWindow(uint64_t window, bool show);
void RaiseXWindow(uint64_t window);
