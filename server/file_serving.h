// Serving files from the document root and entries of .7z archives in it.
#pragma once

#include "server/http_server.h"

#include <cstdint>
#include <string>

constexpr int kContentTypeCount = 25;
constexpr int kDefaultContentType = 21;
extern const char* const ContentTypeTable[kContentTypeCount];

// The content type number of a file extension (without its dot).
int32_t GetContentTypeIndex(const char* extension);

struct UrlMapping {
    std::string root;       // the document root
    const char* url = nullptr;  // the URL path, without its leading '/'
    bool fromHandler = false;   // a handler's path may start with '~' (the working folder)
    std::string output;     // the file path
    size_t extension = std::string::npos;  // where the extension starts in output
    bool folder = false;    // the URL ended with '/'
};
// Decodes and cleans the URL path into a path under the root; its length.
size_t MapUrlToPath(UrlMapping& mapping);

// 0 when a reply was started, -1 when the 404 reply was sent.
int32_t ServeFile(HttpServer* server, HttpConnection* connection);
// 0 more to send, 1 complete, -1 failed (close is set).
int32_t SendFileData(HttpServer* server, HttpConnection* connection);
// Applies the asked range to an entity of that size: the first byte, and the
// length in contentLength; a range that does not fit (a start past the end or
// below 0, an end before the start) serves everything, as HTTP lets a server
// ignore a range. An end past the end is cut to it.
int64_t ResolveRange(HttpConnection* connection, int64_t size);
