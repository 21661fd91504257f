// What the core needs of the web server: the HTTP servers it opens and closes.
#pragma once

struct HttpServer;

// The port bound, or 0 after ten ports (one second apart) all failed.
// A client limit of 0 means 32; a null document root means "webroot".
int HttpServerOpen(HttpServer* server, int port, int clientLimit, const char* documentRoot,
                   const char* bindAddress);
void HttpServerClose(HttpServer* server);
