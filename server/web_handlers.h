// The main server's URL table and the handlers of the local web interface:
// the preference pages, the queue, the GUI commands, the start page and the
// plug-in list. Each is an HttpHandlerFn on the main server's thread; those
// that change something refuse (403) requests other sites make a browser send.
#pragma once

#include "server/http_server.h"

#include <string>

struct Task;

// Adds the 29 rows of the main table in their order; rows whose pages are not
// built yet answer "not handled".
void RegisterWebHandlers(HttpServer* server);

// Preference pages.
// Sets one key from a network text: false, with the value left as it was,
// for a missing key, a key this client may not change (only the local user
// may change the keys of IsLocalUserOnlyPref), or a text that does not read
// as the key's type.
bool SetPrefFromWeb(const char* key, const char* value, bool localUser);
uint32_t HandlePrefsGet(HttpRequestParam* param);
uint32_t HandlePrefsSet(HttpRequestParam* param);
uint32_t HandlePrefsRevert(HttpRequestParam* param);
uint32_t HandlePrefsXml(HttpRequestParam* param);
uint32_t HandlePrefsImport(HttpRequestParam* param);
uint32_t HandleOpenUrl(HttpRequestParam* param);
uint32_t HandlePluginXml(HttpRequestParam* param);

// Actions.
uint32_t HandleProgressQuery(HttpRequestParam* param);
uint32_t HandlePut(HttpRequestParam* param);
uint32_t HandleGlobalVarsJs(HttpRequestParam* param);
uint32_t HandleUiAction(HttpRequestParam* param);
uint32_t HandleStartPage(HttpRequestParam* param);

// The queue.
uint32_t HandleQueue(HttpRequestParam* param);
uint32_t HandleTaskXml(HttpRequestParam* param);
// Queues the files of a folder whose extensions "overall.generic.fileTypes"
// lists (all when empty) and whose names match "overall.generic.wildcard";
// one folder addition at a time. 0, -1 when the folder cannot be listed, 1
// when the task table filled up.
int AddFolderToQueue(const std::string& folder, bool recursive);
// The walk itself, depth levels of sub-folders (-1: all): results as above.
int AddFolderEntries(const std::string& folder, int depth);
// Queues one file before the task at that position (negative, or past the
// end: at the end): the task, or null when the table is full (logged, no dialog).
Task* QueueFileFromServer(const char* path, int position = -1);
