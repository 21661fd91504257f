/*
 * Keeps the host callback in one atomic variable and passes events to it, answering 0 while none
 * is set.
 */
#include "core/host_event.h"

#include <atomic>

namespace {
std::atomic<HostCallback> g_callback{nullptr};
}

void SetHostCallback(HostCallback callback) { g_callback = callback; }

HostCallback GetHostCallback() { return g_callback; }

int32_t SendHostEvent(HostEvent event, intptr_t first, intptr_t second) {
    HostCallback callback = g_callback;
    return callback ? callback(static_cast<int32_t>(event), first, second) : 0;
}
