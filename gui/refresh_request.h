// The main window's deferred refresh: pages and handlers ask for it here and
// the main window's timer carries it out on the GUI thread.
#pragma once

#include <cstdint>

struct GuiRefreshRequest {
    int32_t level = 0;  // 0 none; 1 to 3, each including the lower ones
    int32_t ticks = 0;  // timer ticks to wait; 0 the next tick
};

GuiRefreshRequest& TheRefreshRequest();
// Writers always set both fields.
void RequestGuiRefresh(int32_t level, int32_t ticks);
