// What the core needs of the web server and remote control: the HTTP servers
// it opens and closes, the extension list, and the processor measurements.
#pragma once

#include <cstdint>

struct HttpServer;
struct ExtensionEntry;
struct CpuInfo;

// The port bound, or 0 after ten ports (one second apart) all failed.
// A client limit of 0 means 32; a null document root means "webroot".
int HttpServerOpen(HttpServer* server, int port, int clientLimit, const char* documentRoot,
                   const char* bindAddress);
void HttpServerClose(HttpServer* server);
void RegisterWebHandlers(HttpServer* mainServer);
void RegisterStreamingHandlers(HttpServer* streamingServer);
// The number of extensions found in the folder.
int LoadExtensionList(const char* folder, ExtensionEntry** head);
void FreeExtensionList(ExtensionEntry** head);
// The processor clock in MHz, measured between this call and the previous one.
uint64_t MeasureCpuClock(int reset);
// 0 when the system-information library is loaded.
int LoadSysInfo();
