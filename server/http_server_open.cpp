// Opening a server on the first free port of ten, closing it, and its handler table.
#include "server/http_server.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstring>

namespace {

constexpr int kPortAttempts = 10;

}  // namespace

int HttpServerOpen(HttpServer* server, int port, int clientLimit, const char* documentRoot,
                   const char* bindAddress) {
    // Changing the root under a running thread would pull it from under a request.
    if (!server || server->running || server->thread.joinable()) return 0;
    uint32_t address = 0;
    if (bindAddress && *bindAddress) {
        in_addr parsed{};
        if (inet_pton(AF_INET, bindAddress, &parsed) != 1) return 0;
        address = parsed.s_addr;
    }
    server->maxClients = clientLimit > 0 ? clientLimit : 32;
    server->documentRoot = documentRoot ? documentRoot : "webroot";
    server->idleTimeout = 3600;
    server->bindAddress = address;
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        // Port 0 asks the system for any free port, so every attempt asks again.
        server->port = port ? port + attempt : 0;
        if (HttpServerStart(server) == 0) return server->port;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 0;
}

void HttpServerClose(HttpServer* server) {
    if (!server) return;
    HttpServerStop(server);
    server->documentRoot.clear();
}

int32_t HttpServerAddHandler(HttpServer* server, const char* prefix, HttpHandlerFn handler,
                             HttpHandlerControlFn control) {
    if (!prefix) return -1;
    for (const HttpHandlerEntry& row : server->handlers)
        if (row.prefix && std::strcmp(row.prefix, prefix) == 0) return 0;
    HttpHandlerEntry row;
    row.prefix = prefix;
    row.handler = handler;
    row.control = control;
    server->handlers.insert(server->handlers.end() - 1, row);
    return static_cast<int32_t>(server->handlers.size() - 1);
}

int32_t HttpServerRemoveHandler(HttpServer* server, const char* prefix) {
    if (!prefix) return -1;
    for (auto row = server->handlers.begin(); row != server->handlers.end(); ++row)
        if (row->prefix && std::strcmp(row->prefix, prefix) == 0) {
            server->handlers.erase(row);
            return 0;
        }
    return -1;
}
