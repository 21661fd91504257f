// The X window id of a window, for players told to draw into it ("-wid").
#pragma once

#include "gui/window_messages.h"

#include <cstdint>

// Makes the window's drawing area a native X window of its own and answers its
// id; 0 when the window is not realised yet or the toolkit does not run on X11
// (the program starts GTK with GDK_BACKEND=x11). GUI thread only.
uint64_t GetWindowXid(WindowHandle window);
