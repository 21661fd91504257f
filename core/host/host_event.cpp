/*
 * Routes events to the callback of the current host record, which is the installed one or else a
 * built-in one. SetHostCallback writes into whichever record is current at that moment, so
 * switching records switches callbacks too.
 */
#include "core/host/host_event.h"

#include "core/host/engine_host.h"

namespace {

// Events before InitEngine and after ShutdownEngine go to this record.
EngineHost& BuiltInHost() {
    static EngineHost host;
    return host;
}

std::atomic<EngineHost*> g_host{nullptr};

}  // namespace

void SetEngineHost(EngineHost* host) { g_host = host; }

EngineHost& GetEngineHost() {
    EngineHost* host = g_host;
    return host ? *host : BuiltInHost();
}

void SetHostCallback(HostCallback callback) { GetEngineHost().callback = callback; }

HostCallback GetHostCallback() { return GetEngineHost().callback; }

int32_t SendHostEvent(HostEvent event, intptr_t first, intptr_t second) {
    // Read once, so a callback cleared by another thread after the test cannot become a null call.
    HostCallback callback = GetEngineHost().callback;
    return callback ? callback(static_cast<int32_t>(event), first, second) : 0;
}
