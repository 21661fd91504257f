/*
 * Turns received bytes into a request and starts its reply. ReceiveRequest reads from the socket
 * and ProcessReceived carries the request on: ReadHead checks and parses the head once it is
 * complete, a body is gathered in its own memory, and StartReply asks the URL handlers and falls
 * back to a file. The head is parsed in place, so header values are pointers into the connection's
 * buffer that end at a CR, not at a zero. The data, bufferSize and pending fields describe the
 * current target, first the head, then the body, then the reply. Bytes behind the request are set
 * aside as pipelined before the reply area is written.
 */
#include "server/http_request.h"

#include "server/file_serving.h"
#include "server/http_reply.h"
#include "server/request_check.h"

#include "kzcommon/value_utils.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace {

// Header names are matched without regard to case, as HTTP defines them: a
// "content-length" that went unseen would let its body pass for the next request.
const char* HeaderValue(const char* line, const char* name) {
    // The name includes its colon, so "Host:" does not match a longer header name. The result
    // points into the line and runs on past its CR.
    size_t n = std::strlen(name);
    if (strncasecmp(line, name, n) != 0) return nullptr;
    line += n;
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

// True when the header line has a blank between its name and the colon, which
// HTTP refuses: readers that trim it and readers that do not would see two requests.
bool HasBlankBeforeColon(const char* line) {
    // In "Host : a" the colon is at 5 and the first blank at 4, which is refused; in "Host: a" the
    // blank comes after the colon. A line without a colon stops at its CR and passes.
    size_t name = std::strcspn(line, ":\r");
    return line[name] == ':' && std::strcspn(line, " \t") < name;
}

// Digits up to the end of the line; saturates instead of overflowing. False when not a number.
bool ParseLength(const char* value, int64_t& length) {
    // A saturated length is still accepted as a number here; ReadHead then refuses it as too
    // large. "12" followed by blanks gives 12, while "12a", "-1" and an empty value fail.
    int64_t result = 0;
    const char* p = value;
    for (; *p >= '0' && *p <= '9'; ++p)
        result = result > (std::numeric_limits<int64_t>::max() - 9) / 10 ? std::numeric_limits<int64_t>::max()
                                                                          : result * 10 + (*p - '0');
    while (*p == ' ' || *p == '\t') ++p;
    length = result;
    return p != value && *p == '\r';
}

// A byte position of a range: digits only. One too large for int64 lies past the
// end of any entity, so it saturates: an end is then clamped, a start ignored.
bool ParseRangePosition(std::string_view text, int64_t& position) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    position = ParseLeadingInt64Saturated(text);
    return true;
}

// "bytes=start-" or "bytes=start-end"; anything else (suffix or several ranges) asks for no range.
void ParseRange(HttpConnection* c, const char* value) {
    if (std::strncmp(value, "bytes=", 6) != 0) return;
    std::string_view range(value + 6, std::strcspn(value + 6, "\r\n"));
    while (!range.empty() && (range.back() == ' ' || range.back() == '\t')) range.remove_suffix(1);
    // "bytes=100-199" gives 100 and 199, "bytes=100-" gives 100 and -1. "bytes=-500" has an empty
    // start, and in "bytes=0-1,5-9" the text behind the first dash is not all digits, so both are
    // ignored.
    size_t dash = range.find('-');
    int64_t start = 0, end = -1;
    if (dash == std::string_view::npos || !ParseRangePosition(range.substr(0, dash), start)) return;
    std::string_view last = range.substr(dash + 1);
    if (!last.empty() && !ParseRangePosition(last, end)) return;
    // Stored only after both positions have parsed, so a refused range leaves the values of
    // ResetRequest and the whole entity is asked for.
    c->rangeStart = start;
    c->rangeEnd = end;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Valid only for characters IsHex accepts. Setting bit 0x20 makes letters lower case: 'F' becomes
// 'f', which gives 5 + 10 = 15.
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Starts the reply of a complete request: 0 when one is under way, nonzero to end the request.
int32_t StartReply(HttpServer* server, HttpConnection* c) {
    // The reply area lies behind the head, so handlers can read the head while they write.
    // ReadHead has limited the head to leave at least 4 bytes here. A request body stays reachable
    // through body, no longer through data.
    c->data = c->buffer + c->headLength + 4;
    c->bufferSize = kConnBufferSize - c->headLength - 4;
    c->pending = 0;
    c->flags = (c->flags & ~kConnReceiving) | kConnSending;
    // The last reply a connection carries says so, so no client sends into a closing socket.
    if (c->requestCount >= kMaxRequestsPerConnection - 1) c->flags |= kConnClose;
    ++server->stats.requestsReceived;
    // Checked before the handlers, so none of them runs for a request that names another host.
    if (server->checkHost && !IsHostOfThisServer(c)) {
        SendErrorReply(c, "403 Forbidden");
        return 0;
    }
    uint32_t answer = server->handlers.size() > 1 ? DispatchUrlHandlers(server, c) : 0;
    // No handler wanted the request, so its path is served as a file.
    if (!answer) answer = kReplyFile;
    // The connection, its body with it, leaves the server.
    if (answer & kReplyTakenOver) ReleaseBodyReservation(server, c);
    c->flags |= answer;
    // HTTP/1.0 clients do not know chunked encoding; their streams go out plain and end with the
    // connection.
    if (c->httpMinor == 0) c->flags &= ~kReplyChunked;
    // DispatchUrlHandlers has already written these replies.
    if (answer & (kReplyRedirect | kReplyForbidden)) return 0;
    // The handler has no data yet, so no header is promised: SendReplyData chooses between 200 and
    // 404 at the first real answer.
    if ((answer & kReplyStream) && (answer & kReplyWait)) {
        c->flags &= ~kReplyWait;
        c->headerDeferred = true;
        return 0;
    }
    if (answer & (kReplyBuffer | kReplyStream)) {
        if (SendResponseHeader(server, c) == 0) return 0;
        c->flags |= kConnClose;
        return 1;
    }
    if (answer & (kReplyFile | kReplyHandlerFile)) {
        ServeFile(server, c);
        return 0;
    }
    return (answer & kReplyTakenOver) ? 0 : 1;
}

// Reads the head once it is complete: 1 done, 0 waiting for more, -1 refused (reply readied).
int ReadHead(HttpServer* server, HttpConnection* c) {
    // Runs again from the top each time more bytes arrive, until the head is complete. A refusal
    // readies an error reply, which also moves the connection from receiving to sending.
    char* buffer = c->buffer;
    // Empty lines before a request line are skipped (a client's CRLF after a POST body).
    int64_t skip = 0;
    while (skip < c->pending && (buffer[skip] == '\r' || buffer[skip] == '\n')) ++skip;
    if (skip) {
        // The extra byte carries the closing zero along.
        std::memmove(buffer, buffer + skip, static_cast<size_t>(c->pending - skip + 1));
        c->pending -= skip;
        c->headScanned = 0;
    }
    // The clock of a request starts with its first byte (at the accept for a new connection).
    if (c->pending > 0 && !c->requestDeadline) c->requestDeadline = GetTime() + server->requestTimeout * 1000;
    // The end mark may be split between two reads. If 100 bytes were scanned and the last three
    // were CR LF CR, the search restarts at 97 and still finds it, without scanning the whole head
    // again.
    int64_t from = std::min<int64_t>(std::max(0, c->headScanned - 3), c->pending);
    auto* end = static_cast<const char*>(memmem(buffer + from, static_cast<size_t>(c->pending - from), "\r\n\r\n", 4));
    if (!end) {
        c->headScanned = static_cast<int32_t>(c->pending);
        // ReceiveRequest keeps one byte for the closing zero, so this is a full buffer and the
        // head can no longer be completed.
        if (c->pending >= kConnBufferSize - 1) {
            SendErrorReply(c, "431 Request Header Fields Too Large");
            return -1;
        }
        return 0;
    }
    c->headLength = static_cast<int32_t>(end - buffer + 4);
    // The reply is built behind the head, so a head must leave room for it.
    if (c->headLength > kConnBufferSize - 8) {
        SendErrorReply(c, "431 Request Header Fields Too Large");
        return -1;
    }
    // The parsing below uses string functions, which would stop at a zero and miss the headers
    // behind it.
    if (std::memchr(buffer, 0, c->headLength)) {
        SendErrorReply(c, "400 Bad Request");
        return -1;
    }
    struct Method {
        const char* name;
        uint32_t flag;
    };
    // Each name ends in its blank, so a longer word such as "GETX" does not match.
    static const Method methods[] = {{"GET ", kConnGet}, {"POST ", kConnPost}, {"HEAD ", kConnHead}};
    size_t pathStart = 0;
    for (const Method& m : methods)
        if (std::strncmp(buffer, m.name, std::strlen(m.name)) == 0) {
            c->flags |= m.flag;
            pathStart = std::strlen(m.name);
        }
    if (!pathStart) {
        // "PUT /a" is a well-formed request with an unknown method and gets 501; "put /a" or stray
        // bytes get 400.
        size_t letters = std::strspn(buffer, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        SendErrorReply(c, letters && buffer[letters] == ' ' ? "501 Not Implemented" : "400 Bad Request");
        return -1;
    }
    if (buffer[pathStart] != '/' || ParseRequestHeaders(c) != 0) {
        SendErrorReply(c, "400 Bad Request");
        return -1;
    }
    // The leading slash is left out of the stored path, so handler prefixes are compared without
    // it.
    const char* path = buffer + pathStart + 1;
    const char* lineEnd = std::strstr(path, "\r\n");
    const char* pathEnd = path;
    // The path ends at the blank before the protocol name, not at the first blank: "GET /a b.jpg
    // HTTP/1.1" gives "a b.jpg".
    while (pathEnd < lineEnd &&
           !(*pathEnd == ' ' && (std::strncmp(pathEnd + 1, "HTTP/", 5) == 0 || std::strncmp(pathEnd + 1, "RTSP/", 5) == 0)))
        ++pathEnd;
    if (pathEnd - path >= kMaxRequestPath) {
        SendErrorReply(c, "414 URI Too Long");
        return -1;
    }
    c->path.assign(path, pathEnd);
    if (c->flags & kConnPost) ++server->stats.postRequests;
    // Tested before anything is reserved or allocated. It also keeps the sums below far from
    // overflow.
    if (c->contentLength > kMaxRequestBody) {
        SendErrorReply(c, "413 Payload Too Large");
        return -1;
    }
    int64_t after = c->pending - c->headLength;
    int64_t inHead = 0;
    if (c->contentLength > 0) {
        // Bounds the bodies of all connections together, where the test above bounds one.
        if (server->bodyBytesHeld + c->contentLength > kMaxHeldRequestBodies) {
            ++server->stats.bodiesRefused;
            SendErrorReply(c, "503 Service Unavailable");
            return -1;
        }
        c->body.reset(new (std::nothrow) char[static_cast<size_t>(c->contentLength) + 1]);
        if (!c->body) {
            SendErrorReply(c, "413 Payload Too Large");
            return -1;
        }
        // Counted only once the memory exists. The amount is kept in the connection so that
        // ReleaseBodyReservation gives back exactly this much.
        c->bodyReserved = c->contentLength;
        server->bodyBytesHeld += c->bodyReserved;
        // The time allowed grows with the body: one that takes 10 seconds at the minimum rate gets
        // 10 seconds on top of the request timeout.
        c->requestDeadline = GetTime() + server->requestTimeout * 1000 + c->contentLength * 1000 / kMinBodyBytesPerSecond;
        // With a length of 10 and 25 bytes behind the head, 10 go to the body and 15 are
        // pipelined. With 4 bytes there, all are body and 6 are still to come.
        inHead = std::min(after, c->contentLength);
        std::memcpy(c->body.get(), buffer + c->headLength, static_cast<size_t>(inHead));
        c->body[inHead] = 0;
        c->bodyLength = c->contentLength;
    }
    // Must come before the next line, which puts a zero over the first byte behind the head, and
    // before StartReply hands that area to the reply.
    c->pipelined.assign(buffer + c->headLength + inHead, static_cast<size_t>(after - inHead));
    buffer[c->headLength] = 0;
    if (c->body) {
        c->data = c->body.get();
        // Leaves ReceiveRequest room for exactly the missing part. With 200 of 1000 bytes here the
        // room is 1001 - 200 - 1 = 800, so the next request is not read into this body.
        c->bufferSize = c->contentLength + 1;
        c->pending = inHead;
    }
    return 1;
}

}  // namespace

// Zeroing the amount makes a second call harmless: a connection taken over releases in StartReply,
// and FinishRequest may still come later.
void ReleaseBodyReservation(HttpServer* server, HttpConnection* c) {
    server->bodyBytesHeld -= c->bodyReserved;
    c->bodyReserved = 0;
}

int32_t ReceiveRequest(HttpServer* server, HttpConnection* c) {
    // At least 1 while a request is being received, since a full head buffer is refused and a full
    // body starts the reply. With no room recv would return 0, which reads below as a closed
    // connection.
    int64_t room = c->bufferSize - c->pending - 1;
    ssize_t n = recv(c->socket, c->data + c->pending, static_cast<size_t>(room), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    if (n <= 0) {
        c->flags |= kConnClose;
        return 1;
    }
    c->pending += n;
    c->data[c->pending] = 0;
    return ProcessReceived(server, c);
}

// Also called by ServeConnection for pipelined bytes, without a read from the socket. A headLength
// of 0 means the head has not been parsed yet.
int32_t ProcessReceived(HttpServer* server, HttpConnection* c) {
    if (c->headLength == 0) {
        int head = ReadHead(server, c);
        // A refused head returns 0 as well, because its error reply still has to be sent; a
        // nonzero result would end the request without it.
        if (head <= 0) return 0;
    }
    if (c->body && c->pending < c->bodyLength) return 0;
    return StartReply(server, c);
}

int32_t ParseRequestHeaders(HttpConnection* c) {
    const char* version = std::strstr(c->buffer, "HTTP/1.");
    if (!version) version = std::strstr(c->buffer, "RTSP/1.");
    // The buffer may hold a body or another request behind the head, so a version found there does
    // not count.
    if (!version || version > c->buffer + c->headLength || version[7] < '0' || version[7] > '9') return -1;
    c->httpMinor = version[7] - '0';
    const char* line = std::strstr(version, "\r\n");
    bool haveLength = false;
    // ResetRequest does not clear these two, so a value from the previous request would otherwise
    // stay.
    c->origin = c->secFetchSite = nullptr;
    // line stands on the CRLF before a header. A CR right behind that CRLF is the empty line that
    // ends the head.
    while (line && line[2] != '\r') {
        line += 2;
        if (HasBlankBeforeColon(line)) return -1;
        const char* value;
        if ((value = HeaderValue(line, "Connection:"))) {
            if (strncasecmp(value, "close", 5) == 0) c->flags |= kConnClose;
            else if (strncasecmp(value, "Keep-Alive", 10) == 0) c->flags &= ~kConnClose;
        } else if ((value = HeaderValue(line, "Content-Length:"))) {
            // The same length given twice is accepted.
            int64_t length = 0;
            // A second, different length would let two readers of this request disagree.
            if (!ParseLength(value, length) || (haveLength && length != c->contentLength)) return -1;
            c->contentLength = length;
            haveLength = true;
        } else if (HeaderValue(line, "Transfer-Encoding:")) {
            return -1;  // bodies are taken with a Content-Length only
        } else if ((value = HeaderValue(line, "CSeq:"))) {
            c->cseq = ParseLeadingInt(std::string_view(value, std::strcspn(value, "\r")));
        } else if ((value = HeaderValue(line, "Host:"))) {
            c->host = value;
        } else if ((value = HeaderValue(line, "Referer:"))) {
            c->referer = value;
        } else if ((value = HeaderValue(line, "Origin:"))) {
            c->origin = value;
        } else if ((value = HeaderValue(line, "Sec-Fetch-Site:"))) {
            c->secFetchSite = value;
        } else if ((value = HeaderValue(line, "Transport:"))) {
            c->transport = value;
        } else if ((value = HeaderValue(line, "Range:"))) {
            ParseRange(c, value);
        }
        line = std::strstr(line, "\r\n");
    }
    return 0;
}

int32_t ParseQueryVars(HttpRequestParam* param) {
    // The text is split in place and can be parsed only once; later calls return the stored count.
    if (param->varCount != -1) return param->varCount;
    char* query = param->path ? std::strchr(param->path, '?') : nullptr;
    HttpConnection* c = param->connection;
    // The zero over the '?' leaves param->path as the bare path. A POST body is used only when the
    // URL has no query.
    if (query) *query++ = 0;
    else if (c && (c->flags & kConnPost) && c->body) query = c->body.get();
    if (!query || !*query || std::strncmp(query, "<?xml", 5) == 0) return -1;
    // One more than the separators: "a=1&b" gives 2, and an empty part counts as a variable with
    // an empty name.
    int32_t count = 1 + static_cast<int32_t>(std::count(query, query + std::strlen(query), '&'));
    // The extra entry has a null name, which ends the loop in GetQueryVar.
    param->varStorage.assign(static_cast<size_t>(count) + 1, HttpQueryVar{});
    char* part = query;
    for (int32_t i = 0; i < count; ++i) {
        // Splitting comes before decoding, so an encoded "%26" stays part of its value. Names are
        // not decoded.
        char* next = std::strchr(part, '&');
        if (next) *next++ = 0;
        HttpQueryVar& var = param->varStorage[static_cast<size_t>(i)];
        var.name = part;
        char* equals = std::strchr(part, '=');
        if (equals) {
            *equals = 0;
            var.value = equals + 1;
            UrlDecode(var.value);
        } else {
            // A name without '=' gets an empty string instead of null, so GetQueryVar can tell it
            // from a missing variable.
            var.value = part + std::strlen(part);
        }
        part = next;
    }
    param->vars = param->varStorage.data();
    param->varCount = count;
    return count;
}

// n picks among equal names, from 0: with "id=1&id=2", n = 1 gives "2". Only matching names count
// it down.
const char* GetQueryVar(const HttpQueryVar* vars, const char* name, int n) {
    if (!vars || !name) return nullptr;
    for (; vars->name; ++vars)
        if (std::strcmp(vars->name, name) == 0 && n-- == 0) return vars->value;
    return nullptr;
}

int32_t GetQueryVarInt(const HttpQueryVar* vars, const char* name, int32_t fallback) {
    const char* value = GetQueryVar(vars, name, 0);
    return value ? ParseLeadingInt(value, fallback) : fallback;
}

// Works in place because each step writes one byte for the one or three it reads, so out does not
// pass in. "%41+b" becomes "A b".
void UrlDecode(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == '+') {
            *out++ = ' ';
        } else if (*in == '%') {
            // A '%' without two characters behind it ends the text, so "50%" becomes "50". With
            // two that are not hex digits it stays as it is.
            if (!in[1] || !in[2]) break;
            if (IsHex(in[1]) && IsHex(in[2])) {
                *out++ = static_cast<char>(HexValue(in[1]) * 16 + HexValue(in[2]));
                in += 2;
            } else {
                *out++ = '%';
            }
        } else {
            *out++ = *in;
        }
    }
    *out = 0;
}

// "abc/d" with '/' stores "abc" and returns 3. Without the delimiter, or when the output fills
// before it, the copied part is still stored but the result is 0. A delimiter in first place also
// gives 0.
int32_t CopyUntilChar(const char* text, char delimiter, char* output, int32_t capacity) {
    int32_t n = 0;
    while (text[n] && text[n] != delimiter && n < capacity - 1) {
        output[n] = text[n];
        ++n;
    }
    if (capacity > 0) output[n] = 0;
    return text[n] == delimiter ? n : 0;
}

// Searches up to the closing zero, so from a header value it runs on into the headers behind it.
const char* FindNoCase(const char* text, const char* pattern) {
    size_t n = std::strlen(pattern);
    for (; *text; ++text)
        if (strncasecmp(text, pattern, n) == 0) return text;
    return nullptr;
}

uint32_t DispatchUrlHandlers(HttpServer* server, HttpConnection* c) {
    char* path = c->path.data();
    char* match = path;
    if (const char* rtsp = std::strstr(path, "rtsp://"))
        if (const char* slash = std::strchr(rtsp + 7, '/')) match = path + (slash + 1 - path);
    ++server->stats.requestsDispatched;
    for (HttpHandlerEntry& row : server->handlers) {
        // A row without a prefix ends the table. Rows are asked in order, and the first nonzero
        // answer wins.
        if (!row.prefix) break;
        size_t n = std::strlen(row.prefix);
        if (!row.handler || row.disabled || std::strncmp(match, row.prefix, n) != 0) continue;
        // A fresh parameter for each row, so what a declining handler set in it does not reach the
        // next.
        HttpRequestParam param;
        param.server = server;
        param.connection = c;
        param.path = match + n;
        param.head = c->buffer;
        param.buffer = c->data;
        // An empty buffer lets the file branch below see whether the handler wrote a path.
        param.buffer[0] = 0;
        param.size = static_cast<int32_t>(c->bufferSize);
        param.userData = row.userData;
        uint32_t answer = row.handler(&param);
        if (!answer) continue;
        if (answer & kReplyRedirect) {
            SendRedirect(c, param.buffer);
            return answer;
        }
        if (answer & kReplyForbidden) {
            SendErrorReply(c, "403 Forbidden");
            return answer;
        }
        c->contentType = param.contentType;
        ++server->stats.handlerReplies;
        // Later stream calls and the end call go through this pointer, so the row must stay where
        // it is while the reply runs.
        c->handler = &row;
        if (answer & (kReplyBuffer | kReplyStream)) {
            // The handler may have put its own buffer in place of the one it was given, so the
            // pointer is read back.
            c->data = param.buffer;
            c->pending = std::max(0, param.size);
            c->contentLength = 0;
            if (answer & kReplyBuffer) c->contentLength = param.contentLength > 0 ? param.contentLength : c->pending;
            // Kept apart from data, which moves forward while sending and could not be passed to
            // free.
            if (answer & kReplyHeap) c->replyMemory = param.buffer;
        } else if ((answer & kReplyFile) && param.buffer && param.buffer[0]) {
            c->path = param.buffer;
            c->pathFromHandler = true;
        }
        if ((answer & kReplyStream) && (answer & kReplyWait)) WaitForStream(c, param.waitFd, param.waitUntil);
        return answer;
    }
    return 0;
}
