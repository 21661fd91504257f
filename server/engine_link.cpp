#include "server/engine_link.h"

#include "core/engine/web_server_link.h"
#include "core/engine/web_services.h"
#include "core/host/logger.h"
#include "server/extension_list.h"
#include "server/http_server.h"
#include "server/live_stream.h"
#include "server/proxy_task.h"
#include "server/streaming_handlers.h"
#include "server/web_handlers.h"
#include "server/web_interface_hooks.h"

namespace {

// Longer than a clean-up's two bounded waits.
constexpr int kStreamCleanupWaitMs = 12000;

int OpenMain(int port, const char* documentRoot, const char* bindAddress) {
    RegisterWebHandlers(&MainHttpServer);
    MainHttpServer.checkHost = true;
    return HttpServerOpen(&MainHttpServer, port, 0, documentRoot, bindAddress);
}

void CloseMain() { CloseHttpServerPumping(&MainHttpServer); }

int OpenStreaming(int port, int clientLimit, const char* documentRoot, const char* bindAddress) {
    RegisterStreamingHandlers(&StreamHttpServer);
    StreamHttpServer.checkHost = true;
    return HttpServerOpen(&StreamHttpServer, port, clientLimit, documentRoot, bindAddress);
}

void CloseStreaming() {
    CloseHttpServerPumping(&StreamHttpServer);
    // The streams' clean-ups end their children and free their jobs; the program must not end under them.
    if (!WaitLiveStreamCleanups(kStreamCleanupWaitMs)) Logger("MediaServer").Write("A live item's clean-up still runs.");
    // Every proxy stream has ended with the server: its task is stopping and its thread ends it.
    if (!WaitProxyTasksGone(kStreamCleanupWaitMs)) Logger("MediaServer").Write("A proxy task still runs.");
}

}  // namespace

void InstallWebServerHooks() {
    WebServerHooks hooks{};
    hooks.openMainServer = OpenMain;
    hooks.closeMainServer = CloseMain;
    hooks.openStreamingServer = OpenStreaming;
    hooks.closeStreamingServer = CloseStreaming;
    hooks.loadExtensionList = LoadExtensionList;
    hooks.freeExtensionList = FreeExtensionList;
    SetWebServerHooks(hooks);
}
