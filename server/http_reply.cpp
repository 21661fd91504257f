/*
 * Builds reply headers and sends replies held in memory, whether whole, streamed or fixed. A reply
 * goes out as three pieces, the frame head (header and chunk size), the pending bytes at data and
 * the frame tail, and SendFramed moves the counters of each as the socket takes them.
 * SendResponseHeader readies the first block, then SendReplyData sends it and asks the stream's
 * handler for the next one once all three pieces are gone. Framing is appended to the frame head,
 * so the frame has to be cleared before a new block is framed. Fixed replies carry their own
 * header inside the data and leave the frame empty.
 */
#include "server/http_reply.h"

#include "server/file_serving.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxContentTypeText = 200;

const char kNotFoundBody[] =
    "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1>"
    "<p>The requested URL has no content.</p></body></html>";

// True when the text can stand in a header line: no control characters, so no CR or LF.
bool IsHeaderSafe(const char* text, size_t limit) {
    // The limit is tested only while a character is left, so a text of exactly limit characters
    // passes. The cast keeps bytes from 0x80 up from counting as negative and being refused; a tab
    // is refused.
    size_t n = 0;
    for (; text[n]; ++n)
        if (n >= limit || static_cast<unsigned char>(text[n]) < 0x20 || text[n] == 0x7f) return false;
    return true;
}

// Collects header lines in a caller's buffer. The result is measured by length and has no closing
// zero, since each CRLF overwrites the one vsnprintf wrote.
struct HeaderWriter {
    char* out;
    int32_t capacity;
    int32_t length = 0;
    bool overflow = false;

    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // Once a line has not fitted, later shorter ones are dropped too, so a header with a gap
        // is not taken for a whole one.
        if (overflow) return;
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(out + length, static_cast<size_t>(capacity - length), format, args);
        va_end(args);
        // The text, its CRLF and one spare byte must fit. With 10 bytes left a line of 7
        // characters passes (9 < 10) and one of 8 is refused.
        if (n < 0 || n + 2 >= capacity - length) {
            overflow = true;
            return;
        }
        length += n;
        out[length++] = '\r';
        out[length++] = '\n';
    }
};

// A fixed reply written whole into the connection's buffer, sent without a header of its own.
void SetFixedReply(HttpConnection* c, int length) {
    // Dropping kReplyStream keeps SendReplyData from asking a handler for more and FinishRequest
    // from making its end call. kConnClose and kReplyHeap survive, so a heap buffer is still
    // freed.
    c->flags = (c->flags & ~(kReplyFile | kReplyHandlerFile | kReplyStream | kReplyChunked | kConnReceiving)) |
               kReplyBuffer | kReplyRaw | kConnSending;
    c->data = c->buffer;
    c->pending = length;
    ClearFrame(c);
}

}  // namespace

int32_t FormatHttpDate(time_t time, char* output, int32_t capacity) {
    // The names are spelled out here because strftime would take them from the locale, while HTTP
    // wants them in English.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    tm t{};
    gmtime_r(&time, &t);
    int n = std::snprintf(output, static_cast<size_t>(capacity), "%s, %02d %s %d %02d:%02d:%02d GMT", days[t.tm_wday],
                          t.tm_mday, months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    // snprintf returns the length it would have needed, so a cut text is reported with the length
    // really stored.
    return n < 0 ? 0 : std::min(n, capacity - 1);
}

int32_t BuildResponseHeader(HttpConnection* c, time_t modified, char* output, int32_t capacity) {
    bool chunked = c->flags & kReplyChunked;
    bool ranged = c->rangeTotal > 0;
    HeaderWriter h{output, capacity};
    h.Line("HTTP/1.1 %s", ranged ? "206 Partial content" : "200 OK");
    h.Line("Server: %s", kServerBanner);
    h.Line("Cache-control: no-cache");
    h.Line("Pragma: no-cache");
    // A stream is made as it is sent: a client that took it for seekable would ask for ranges it cannot have.
    h.Line("Accept-Ranges: %s", (c->flags & kReplyStream) ? "none" : "bytes");
    h.Line("Keep-Alive: timeout=%d, max=%d", kKeepAliveSeconds, kMaxRequestsPerConnection - 1);
    h.Line("Connection: %s", (c->flags & kConnClose) ? "close" : "Keep-Alive");
    if (modified) {
        // The date takes 29 characters and a zero, so it is not cut here.
        char date[40];
        FormatHttpDate(modified, date, sizeof date);
        h.Line("Last-Modified: %s", date);
    }
    if (c->cseq) h.Line("CSeq: %d", c->cseq);
    // A handler's own type text goes first. If it is unfit for a header line the numbered type is
    // used, and a number outside the table falls back to entry 0.
    const char* type = c->contentTypeText;
    if (!type || !IsHeaderSafe(type, kMaxContentTypeText))
        type = ContentTypeTable[c->contentType >= 0 && c->contentType < kContentTypeCount ? c->contentType : 0];
    h.Line("Content-Type: %s", type);
    // Every reply that does not end with the connection states its length, even 0,
    // or a keep-alive client would wait for a body that never comes.
    if (!chunked && !(c->flags & kReplyStream)) h.Line("Content-Length: %lld", static_cast<long long>(c->contentLength));
    // contentLength is the length of the part, not of the whole. A start of 100 with 50 bytes of
    // 1000 gives "bytes 100-149/1000".
    if (ranged)
        h.Line("Content-Range: bytes %lld-%lld/%lld", static_cast<long long>(c->rangeStart),
               static_cast<long long>(c->rangeStart + c->contentLength - 1), static_cast<long long>(c->rangeTotal));
    if (chunked) h.Line("Transfer-Encoding: chunked");
    // Prints no text, so Line adds only its CRLF: the empty line that ends the header.
    h.Line("%s", "");
    return h.overflow ? -1 : h.length;
}

// data, pending and contentLength must be set before this call, because the header and the first
// chunk size are made from them.
int32_t SendResponseHeader(HttpServer*, HttpConnection* c) {
    ClearFrame(c);
    if (!(c->flags & kReplyRaw)) {
        int32_t length = BuildResponseHeader(c, time(nullptr), c->frameHead, sizeof c->frameHead);
        if (length < 0) return -1;
        c->frameHeadLength = length;
    }
    // The header still states the length a GET would get, but no body bytes and no chunk framing
    // may follow it.
    if (c->flags & kConnHead) {
        c->pending = 0;
        return 0;
    }
    // A chunked reply that is not a stream is complete in this one block, so its closing chunk is
    // framed along with it.
    if (c->flags & kReplyChunked) FrameChunk(c, c->pending, !(c->flags & kReplyStream), false);
    return 0;
}

// Adds the size line behind whatever the frame head already holds. For 26 bytes the head gains
// "1a" and CRLF and the tail is CRLF; with last set, "0" and two CRLFs follow in the tail. A
// length of 0 writes no size line, since a chunk of size zero would end the body.
void FrameChunk(HttpConnection* c, int64_t length, bool last, bool upperCase) {
    if (length > 0)
        c->frameHeadLength += std::snprintf(c->frameHead + c->frameHeadLength,
                                            sizeof c->frameHead - static_cast<size_t>(c->frameHeadLength),
                                            upperCase ? "%llX\r\n" : "%llx\r\n", static_cast<unsigned long long>(length));
    c->frameTailLength = c->frameTailSent = 0;
    if (length > 0) {
        std::memcpy(c->frameTail, "\r\n", 2);
        c->frameTailLength = 2;
    }
    if (last) {
        std::memcpy(c->frameTail + c->frameTailLength, "0\r\n\r\n", 5);
        c->frameTailLength += 5;
    }
}

void ClearFrame(HttpConnection* c) { c->frameHeadLength = c->frameHeadSent = c->frameTailLength = c->frameTailSent = 0; }

bool FrameIsEmpty(const HttpConnection* c) {
    return c->frameHeadSent == c->frameHeadLength && c->frameTailSent == c->frameTailLength;
}

int64_t SendFramed(HttpConnection* c) {
    // One sendmsg gathers the pieces in wire order, so a header and a small body can leave
    // together without being copied into one buffer.
    iovec parts[3];
    int count = 0;
    if (c->frameHeadSent < c->frameHeadLength)
        parts[count++] = {c->frameHead + c->frameHeadSent, static_cast<size_t>(c->frameHeadLength - c->frameHeadSent)};
    if (c->pending > 0) parts[count++] = {c->data, static_cast<size_t>(c->pending)};
    if (c->frameTailSent < c->frameTailLength)
        parts[count++] = {c->frameTail + c->frameTailSent, static_cast<size_t>(c->frameTailLength - c->frameTailSent)};
    if (!count) return 0;
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<size_t>(count);
    // MSG_NOSIGNAL turns a connection closed by the client into an error return instead of a
    // SIGPIPE for the process, and MSG_DONTWAIT keeps one slow client from blocking the thread.
    ssize_t sent = sendmsg(c->socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    // The bytes taken are charged to head, body and tail in that order. With a head of 10, a body
    // of 100 and 60 bytes sent, the head is done, data moves on by 50 and 50 stay pending.
    int64_t left = sent;
    int64_t head = std::min<int64_t>(left, c->frameHeadLength - c->frameHeadSent);
    c->frameHeadSent += static_cast<int32_t>(head);
    left -= head;
    int64_t body = std::min(left, c->pending);
    c->data += body;
    c->pending -= body;
    left -= body;
    c->frameTailSent += static_cast<int32_t>(left);
    c->bytesSent += sent;
    return sent;
}

int32_t SendReplyData(HttpServer* server, HttpConnection* c) {
    for (;;) {
        if (SendFramed(c) < 0) {
            c->flags |= kConnClose;
            return -1;
        }
        // SendFramed also returns 0 when the socket is full, so what is left is judged by the
        // counters, not by its result.
        if (!FrameIsEmpty(c) || c->pending > 0) return 0;
        if (c->streamEnded) {
            c->flags |= kConnClose;  // a stream without a length ends with its connection
            return 1;
        }
        if (!(c->flags & kReplyStream) || (c->flags & kConnHead) || !c->handler || !c->handler->handler) return 1;
        HttpRequestParam more;
        more.server = server;
        more.connection = c;
        more.buffer = c->buffer;
        more.size = kConnBufferSize;
        more.userData = c->handler->userData;
        // With 0 instead of -1, ParseQueryVars does not try to parse again. The buffer handed over
        // starts where the request head was, so a handler must keep what it needs from the head
        // after its first call.
        more.varCount = 0;
        uint32_t answer = c->handler->handler(&more);
        ClearFrame(c);
        if (answer & kReplyWait) {
            WaitForStream(c, more.waitFd, more.waitUntil);
            return 0;
        }
        // Nothing has been sent yet, so the status can still be chosen: no data gives a 404, a
        // block gives the normal header with that block behind it.
        if (c->headerDeferred) {
            // The first answer after waiting decides what the client gets.
            c->headerDeferred = false;
            if (!answer) {
                c->flags &= ~kReplyStream;  // the handler has ended its stream with that answer
                SendNotFound(c);
                continue;
            }
            c->data = more.buffer;
            c->pending = std::max(0, more.size);
            if (SendResponseHeader(server, c) != 0) {
                c->flags |= kConnClose;
                return -1;
            }
            continue;
        }
        if (!answer) {
            // The loop goes round once more to send the closing chunk, if there is one, before the
            // streamEnded test completes the reply.
            c->streamEnded = true;
            if (c->flags & kReplyChunked) FrameChunk(c, 0, true, false);
            continue;
        }
        c->data = more.buffer;
        c->pending = std::max(0, more.size);
        if (c->flags & kReplyChunked) FrameChunk(c, c->pending, false, false);
        return 0;  // one block per writable event keeps the other clients going
    }
}

// An until of 0 sets no time limit. Clearing streamWoken keeps an earlier wake from ending this
// wait at once.
void WaitForStream(HttpConnection* c, int fd, int64_t until) {
    c->streamWaiting = true;
    c->streamWoken = false;
    c->streamWaitFd = fd;
    c->streamWaitUntil = until;
    c->pending = 0;
}

bool StreamWaitOver(const HttpConnection* c, int64_t now) {
    return c->streamWaiting && (c->streamWoken || (c->streamWaitUntil && now >= c->streamWaitUntil));
}

void SendNotFound(HttpConnection* c) {
    // A HEAD request gets the length of the body without the body. sizeof counts the closing zero,
    // hence the 1 taken off.
    int n = std::snprintf(c->buffer, sizeof c->buffer,
                          "HTTP/1.1 404 Not Found\r\nServer: %s\r\nConnection: Keep-Alive\r\nContent-length: %d\r\n"
                          "Content-Type: text/html\r\n\r\n%s",
                          kServerBanner, static_cast<int>(sizeof kNotFoundBody - 1),
                          (c->flags & kConnHead) ? "" : kNotFoundBody);
    SetFixedReply(c, n);
}

void SendRedirect(HttpConnection* c, const char* location) {
    // The target often comes from a query variable: a CR or LF in it would add header lines.
    constexpr size_t kMaxLocation = 4096;
    // The location may lie in the connection's own buffer, where a handler wrote it and where the
    // reply is now printed, so it is copied first. A null location becomes an empty one.
    std::string target = location ? location : "";
    if (!IsHeaderSafe(target.c_str(), kMaxLocation)) {
        SendErrorReply(c, "400 Bad Request");
        return;
    }
    int n = std::snprintf(c->buffer, sizeof c->buffer, "HTTP/1.1 301 Moved Permanently\r\nServer: %s\r\nLocation: %s\r\n\r\n",
                          kServerBanner, target.c_str());
    SetFixedReply(c, n);
    // This reply states no length, so its end is the end of the connection.
    c->flags |= kConnClose;
}

// Closing also settles what to do with the rest of a refused request: bytes still to come are not
// read as a new one.
void SendErrorReply(HttpConnection* c, const char* status) {
    int n = std::snprintf(c->buffer, sizeof c->buffer,
                          "HTTP/1.1 %s\r\nServer: %s\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", status,
                          kServerBanner);
    SetFixedReply(c, n);
    c->flags |= kConnClose;
}
