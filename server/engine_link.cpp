#include "server/engine_link.h"

#include "core/engine/web_server_link.h"
#include "core/engine/web_services.h"
#include "server/extension_list.h"
#include "server/http_server.h"
#include "server/web_handlers.h"
#include "server/web_interface_hooks.h"

namespace {

int OpenMain(int port, const char* documentRoot, const char* bindAddress) {
    RegisterWebHandlers(&MainHttpServer);
    MainHttpServer.checkHost = true;
    return HttpServerOpen(&MainHttpServer, port, 0, documentRoot, bindAddress);
}

void CloseMain() { CloseHttpServerPumping(&MainHttpServer); }

int OpenStreaming(int port, int clientLimit, const char* documentRoot, const char* bindAddress) {
    StreamHttpServer.checkHost = true;
    return HttpServerOpen(&StreamHttpServer, port, clientLimit, documentRoot, bindAddress);
}

void CloseStreaming() { CloseHttpServerPumping(&StreamHttpServer); }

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
