/*
 * Keeps the shell's installed callbacks and gives the server calls that also work without them,
 * each taking its own copy of the hooks before testing and using one.
 */
#include "server/web_interface_hooks.h"

#include "core/host/installed_hooks.h"
#include "server/http_server.h"

namespace {

InstalledHooks<WebInterfaceHooks> g_hooks;

}  // namespace

void SetWebInterfaceHooks(const WebInterfaceHooks& hooks) { g_hooks.Set(hooks); }

WebInterfaceHooks GetWebInterfaceHooks() { return g_hooks.Get(); }

int PostRemoteCommand(const char* text) {
    WebInterfaceHooks hooks = GetWebInterfaceHooks();
    return hooks.postRemoteCommand ? hooks.postRemoteCommand(text) : -1;
}

// The closure captures its three values by copy, as it may run after this function has returned.
void NotifyHostFromServer(HostEvent event, intptr_t first, intptr_t second) {
    WebInterfaceHooks hooks = GetWebInterfaceHooks();
    if (hooks.postToGui) hooks.postToGui([event, first, second] { SendHostEvent(event, first, second); });
    else SendHostEvent(event, first, second);
}

void CloseHttpServerPumping(HttpServer* server) {
    WebInterfaceHooks hooks = GetWebInterfaceHooks();
    // The stop is requested before the wait, which has no time limit and ends only when running
    // reaches 0.
    if (hooks.waitPumping && server->thread.joinable()) {
        HttpServerRequestStop(server);
        hooks.waitPumping([server] { return server->running == 0; }, -1);
    }
    HttpServerClose(server);
}
