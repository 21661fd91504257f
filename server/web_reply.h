// The replies of the web interface's handlers: texts in the connection's
// reply buffer or on the heap, redirects, and the checks that guard a change.
#pragma once

#include "server/http_server.h"

#include <string>
#include <string_view>

constexpr int32_t kContentTypeXml = 2;
constexpr int32_t kContentTypePlain = 3;
// The preference pages' answer to a request without query variables.
constexpr const char* kInvalidRequest = "Invalid request";

// The text in the reply buffer, cut at its room: a buffer reply.
uint32_t ReplyText(HttpRequestParam* param, std::string_view text, int32_t contentType = kContentTypePlain);
// The text on the heap, whatever its length: a heap buffer reply (null
// allocation: an empty buffer reply).
uint32_t ReplyHeapText(HttpRequestParam* param, const std::string& text, int32_t contentType);
// A 301 to the target.
uint32_t ReplyRedirect(HttpRequestParam* param, std::string_view target);
// The query variable's value, or null (parses the variables on first use).
const char* QueryVar(HttpRequestParam* param, const char* name);
// Whether the request may change the program's state (see request_check.h);
// handlers answer kReplyForbidden when not, and change nothing.
bool MayChangeState(const HttpRequestParam* param);
// "a.b.c.d" of the client's IPv4 address, first byte first.
std::string ClientAddressText(const HttpRequestParam* param);
// An http or https address: the only kind a network client may have opened on the desktop.
bool IsWebAddress(std::string_view url);
// A text cut to 127 characters, for log lines built from client input.
std::string LogCut(std::string_view text);
// The document of a posted body: a body that starts with '<' as it was sent
// (a '+' or '%' in it stays), else a form whose "payload=" value is decoded.
std::string PostedDocument(std::string body);
