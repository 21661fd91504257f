// The main server's URL table. The first row whose prefix matches and whose
// handler answers wins, so "kz/queue.m3u" stands before "kz/queue".
#include "server/web_handlers.h"
#include "server/xmlrpc_endpoint.h"

namespace {

// The rows of pages not built yet keep their place and pass the request on.
uint32_t NotHandledYet(HttpRequestParam*) { return 0; }

struct Row {
    const char* prefix;
    HttpHandlerFn handler;
    HttpHandlerControlFn control = nullptr;
};

const Row kMainRows[] = {
    {"xmlrpc", HandleXmlRpcRequest, XmlRpcServerControl},
    {"kz/stats", NotHandledYet},
    {"kz/put", HandlePut},
    {"kz/get", HandleProgressQuery},
    {"prefs/get", HandlePrefsGet},
    {"prefs/set", HandlePrefsSet},
    {"prefs/revert", HandlePrefsRevert},
    {"prefs/prefs.xml", HandlePrefsXml},
    {"prefs/plugin.xml", HandlePluginXml},
    {"prefs/import", HandlePrefsImport},
    {"openurl", HandleOpenUrl},
    {"extensions", NotHandledYet},
    {"queue", HandleQueue},
    {"ui", HandleUiAction},
    {"kz/queue.m3u", NotHandledYet},
    {"kz/queue", HandleQueue},
    {"kz/task", HandleTaskXml},
    {"kz/action", HandleUiAction},
    {"kz/sysinfo.xml", NotHandledYet},
    {"kz/sys.xml", NotHandledYet},
    {"kz/appinfo.xml", NotHandledYet},
    {"kz/wmcodecs.xml", NotHandledYet},
    {"kz/report.xml", NotHandledYet},
    {"kz/mediainfo.xml", NotHandledYet},
    {"kz/benchmark/fileread", NotHandledYet},
    {"kz/frame.jpg", NotHandledYet},
    {"sensors/", NotHandledYet},
    {"start", HandleStartPage},
    {"globalvars.js", HandleGlobalVarsJs},
};

}  // namespace

void RegisterWebHandlers(HttpServer* server) {
    for (const Row& row : kMainRows) HttpServerAddHandler(server, row.prefix, row.handler, row.control);
}
