// The main server's URL table. The first row whose prefix matches and whose
// handler answers wins, so "kz/queue.m3u" stands before "kz/queue".
#include "server/extension_list.h"
#include "server/frame_picture.h"
#include "server/playlists.h"
#include "server/report_handlers.h"
#include "server/web_handlers.h"
#include "server/xmlrpc_endpoint.h"

namespace {

// One line of the table: the start of the URL path, its handler and an optional control function,
// which stays null for the rows that name none.
struct Row {
    const char* prefix;
    HttpHandlerFn handler;
    HttpHandlerControlFn control = nullptr;
};

// The order is part of the behaviour. "kz/queue" is also a prefix of "kz/queue.m3u", so with the
// two swapped HandleQueue would be offered playlist requests first. A new row with a longer path
// belongs above any row that is a prefix of it.
const Row kMainRows[] = {
    {"xmlrpc", HandleXmlRpcRequest, XmlRpcServerControl},
    {"kz/stats", HandleStats},
    {"kz/put", HandlePut},
    {"kz/get", HandleProgressQuery},
    {"prefs/get", HandlePrefsGet},
    {"prefs/set", HandlePrefsSet},
    {"prefs/revert", HandlePrefsRevert},
    {"prefs/prefs.xml", HandlePrefsXml},
    {"prefs/plugin.xml", HandlePluginXml},
    {"prefs/import", HandlePrefsImport},
    {"openurl", HandleOpenUrl},
    {"extensions", ServeExtensionsXml},
    {"queue", HandleQueue},
    {"ui", HandleUiAction},
    {"kz/queue.m3u", ServeQueuePlaylist},
    {"kz/queue", HandleQueue},
    {"kz/task", HandleTaskXml},
    {"kz/action", HandleUiAction},
    {"kz/sysinfo.xml", HandleSysInfoScript},
    {"kz/sys.xml", HandleSysXml},
    {"kz/appinfo.xml", HandleAppInfo},
    {"kz/wmcodecs.xml", HandleWmCodecsXml},
    {"kz/report.xml", HandleReportXml},
    {"kz/mediainfo.xml", HandleMediaInfoXml},
    {"kz/benchmark/fileread", HandleReadBenchmark},
    {"kz/frame.jpg", ServeFrameJpeg, FrameJpegUninit},
    {"sensors/", HandleSensors},
    {"start", HandleStartPage},
    {"globalvars.js", HandleGlobalVarsJs},
};

}  // namespace

// Adds the rows from top to bottom, which hands the table's order of precedence on to the server.
void RegisterWebHandlers(HttpServer* server) {
    for (const Row& row : kMainRows) HttpServerAddHandler(server, row.prefix, row.handler, row.control);
}
