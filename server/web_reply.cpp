/*
 * Fills in the answer of a request: the reply functions set buffer, size and content type and
 * return the flags that tell the server how to send it. On entry size is the room in the buffer,
 * afterwards the length of the text, so a handler replies once, as its last step. The rest are
 * small checks and text helpers for the handlers.
 */
#include "server/web_reply.h"

#include "server/http_request.h"
#include "server/request_check.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kLogTextLimit = 127;

}  // namespace

uint32_t ReplyText(HttpRequestParam* p, std::string_view text, int32_t contentType) {
    // One byte is kept for the closing NUL: a size of 1024 takes at most 1023 characters, and
    // longer text is cut.
    size_t n = std::min(text.size(), static_cast<size_t>(std::max(0, p->size - 1)));
    std::memcpy(p->buffer, text.data(), n);
    p->buffer[n] = 0;
    p->size = static_cast<int32_t>(n);
    p->contentType = contentType;
    return kReplyBuffer;
}

// Replaces the request's buffer with malloc memory, which kReplyHeap marks for the server. If the
// allocation fails, the reply is empty.
uint32_t ReplyHeapText(HttpRequestParam* p, const std::string& text, int32_t contentType) {
    auto* memory = static_cast<char*>(std::malloc(text.size() + 1));
    if (!memory) return ReplyText(p, "", contentType);
    std::memcpy(memory, text.data(), text.size() + 1);
    p->buffer = memory;
    p->size = static_cast<int32_t>(text.size());
    p->contentType = contentType;
    return kReplyHeap | kReplyBuffer;
}

// The target travels in the buffer, so it is subject to the same cut as any text.
uint32_t ReplyRedirect(HttpRequestParam* p, std::string_view target) {
    ReplyText(p, target);
    return kReplyRedirect;
}

const char* QueryVar(HttpRequestParam* p, const char* name) {
    ParseQueryVars(p);
    return GetQueryVar(p->vars, name);
}

// A request without a connection did not come over the network and is allowed.
bool MayChangeState(const HttpRequestParam* p) { return !p->connection || IsSameOriginRequest(p->connection); }

// Most significant byte first: 0x01020304 gives the parts 1, 2, 3 and 4. Without a connection all
// four are 0.
std::string ClientAddressText(const HttpRequestParam* p) {
    uint32_t a = p->connection ? p->connection->clientAddress : 0;
    return FormatInt(a >> 24) + "." + FormatInt((a >> 16) & 255) + "." + FormatInt((a >> 8) & 255) + "." +
           FormatInt(a & 255);
}

bool IsWebAddress(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

std::string LogCut(std::string_view text) { return std::string(text.substr(0, kLogTextLimit)); }

// Takes the XML from a posted body, either raw or as a form field: "payload=%3Ca%3E&x=1" gives
// "<a>". Without a '&' the count is huge and substr stops at the end.
std::string PostedDocument(std::string body) {
    if (body.starts_with("<")) return body;
    size_t payload = body.find("payload=");
    if (payload != std::string::npos) {
        payload += 8;
        body = body.substr(payload, body.find('&', payload) - payload);
    }
    UrlDecode(body.data());
    // Decoding in place shortens the text, so the string is cut at its new NUL.
    body.resize(std::strlen(body.c_str()));
    return body;
}
