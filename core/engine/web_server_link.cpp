/*
 * Connects the engine to the web servers through installed hooks, choosing the port, folder and
 * bind address before each start. The main server's port and extension list live in the host
 * record, where stopping resets them. The streaming server keeps no state here and hands its port
 * straight back to the caller.
 */
#include "core/engine/web_server_link.h"

#include "core/host/engine_host.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "kzcommon/file_utils.h"

namespace {

constexpr const char* kAnyAddress = "0.0.0.0";
constexpr const char* kLoopbackAddress = "127.0.0.1";

WebServerHooks g_hooks{};

}  // namespace

void SetWebServerHooks(const WebServerHooks& hooks) { g_hooks = hooks; }

int StartHttpServer() {
    EngineHost& host = GetEngineHost();
    Logger logger("HTTPd");
    // The folder name is appended directly, so the program path has to end with a separator.
    host.httpDocumentRoot = GetAppPath() + "htdocs";
    // A port already in the host record wins over the preference.
    if (host.httpPort == 0) host.httpPort = GetPrefInt("overall.httpd.port");
    logger.LogMessageFormat("httpd_starting", static_cast<long long>(host.httpPort));
    const char* bindAddress = GetPrefInt("overall.httpd.remote") ? kAnyAddress : kLoopbackAddress;
    // The bound port can differ from the one asked for: if 8080 is taken, the hook may return
    // 8081, and that is what the host then holds and the log shows. Without a hook the result is
    // 0, which counts as a failed start.
    host.httpPort = g_hooks.openMainServer
                        ? g_hooks.openMainServer(host.httpPort, host.httpDocumentRoot.c_str(), bindAddress)
                        : 0;
    if (host.httpPort == 0) return -1;
    logger.LogMessageFormat("httpd_started", static_cast<long long>(host.httpPort));
    return 0;
}

void StopHttpServer(EngineHost& host) {
    // The server is closed before the extension list is freed, so the list exists for as long as
    // the server is open.
    if (g_hooks.closeMainServer) g_hooks.closeMainServer();
    // Zero makes the next start read the port preference again instead of reusing the last bound
    // port.
    host.httpPort = 0;
    if (host.extensions && g_hooks.freeExtensionList) g_hooks.freeExtensionList(&host.extensions);
    host.extensions = nullptr;
}

void LoadWebExtensions(EngineHost& host) {
    // This folder name is relative to the current folder, unlike the document root, which is built
    // from the program path.
    if (g_hooks.loadExtensionList) g_hooks.loadExtensionList("extensions", &host.extensions);
}

int StartStreamingServer(int port, const char* documentRoot) {
    const char* bindAddress = kAnyAddress;
    switch (GetPrefInt("overall.streaming.bindIP")) {
        case 0:
            break;
        case 1:
            bindAddress = kLoopbackAddress;
            break;
        default: {
            // The address the list shows (or the text the key holds); loopback when there is none.
            const char* shown = GetPrefEnumText("overall.streaming.ip", -1);
            // An empty text counts as missing, so the fallback goes from the list item to the
            // key's text and then to loopback.
            if (!shown || !*shown) shown = GetPrefString("overall.streaming.ip");
            bindAddress = shown && *shown ? shown : kLoopbackAddress;
            break;
        }
    }
    if (!g_hooks.openStreamingServer) return 0;
    return g_hooks.openStreamingServer(port, GetPrefInt("overall.streaming.maxClients"), documentRoot, bindAddress);
}

void DestroyStreamingServer() {
    if (g_hooks.closeStreamingServer) g_hooks.closeStreamingServer();
}
