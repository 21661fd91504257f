// A connection's life: its record, the end of each request, and the steps
// the server thread runs when its socket is ready.
#include "server/file_serving.h"
#include "server/http_reply.h"
#include "server/http_request.h"
#include "server/http_server.h"

#include "kzcommon/value_utils.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Clears what belongs to one request. The socket, client address, requestCount, body and pipelined
// bytes are left alone, because FinishRequest also calls this between two requests of a connection
// that stays open.
void ResetRequest(HttpConnection* c) {
    c->rangeStart = 0;
    // An end of -1 stands for a range without a stated end, such as "bytes=100-".
    c->rangeEnd = -1;
    c->rangeTotal = 0;
    c->referer = c->host = c->transport = nullptr;
    c->path.clear();
    c->headLength = 0;
    c->cseq = 0;
    c->fd = -1;
    c->pending = 0;
    c->bytesSent = 0;
    c->contentLength = 0;
    c->contentType = 0;
    c->replyMemory = nullptr;
    c->handler = nullptr;
    c->contentTypeText = nullptr;
    c->data = c->buffer;
    c->bufferSize = kConnBufferSize;
    c->flags = kConnReceiving;
    ClearFrame(c);
    c->fileOffset = c->fileRemaining = 0;
    c->pathFromHandler = false;
    c->streamEnded = false;
    c->streamWaiting = c->streamWoken = c->headerDeferred = false;
    c->streamWaitFd = -1;
    c->streamWaitUntil = 0;
    c->headScanned = 0;
    c->requestDeadline = 0;
}

// 0 keeps the request for the next writable event. Both 1 and -1 make ServeConnection finish it,
// and so does a reply with none of these flags.
int32_t SendStep(HttpServer* server, HttpConnection* c) {
    if (c->flags & (kReplyBuffer | kReplyStream)) return SendReplyData(server, c);
    if (c->flags & (kReplyFile | kReplyHandlerFile)) return SendFileData(server, c);
    return 1;
}

}  // namespace

HttpConnection* NewHttpConnection(HttpServer* server, int socket, uint32_t clientAddress) {
    auto* c = new (std::nothrow) HttpConnection;
    if (!c) return nullptr;
    ResetRequest(c);
    c->socket = socket;
    c->clientAddress = clientAddress;
    c->connectTime = c->waitingSince = GetTime();
    // Times are in milliseconds and the configured limits in seconds.
    c->expires = c->connectTime + server->idleTimeout * 1000;
    // A client that connects and sends nothing is timed like one that sends slowly.
    c->requestDeadline = c->connectTime + server->requestTimeout * 1000;
    return c;
}

void FreeHttpConnection(HttpServer* server, HttpConnection* c) {
    // A socket of -1 means there is nothing left to finish. Otherwise kConnClose forces
    // FinishRequest past its keep-alive branch, so the socket is closed before the record goes.
    if (c->socket >= 0) {
        c->flags |= kConnClose;
        FinishRequest(server, c);
    }
    delete c;
}

void FinishRequest(HttpServer* server, HttpConnection* c) {
    if (c->fd >= 0) close(c->fd);
    c->fd = -1;
    ReleaseBodyReservation(server, c);
    c->body.reset();
    c->bodyLength = 0;
    // A stream's handler gets a last call with size -1. It must come before kReplyStream is
    // cleared and before ResetRequest forgets the handler.
    if ((c->flags & kReplyStream) && c->handler && c->handler->handler) {
        HttpRequestParam end;
        end.server = server;
        end.connection = c;
        end.size = -1;
        end.userData = c->handler->userData;
        c->handler->handler(&end);
    }
    if (c->flags & kReplyHeap) std::free(c->replyMemory);
    c->replyMemory = nullptr;
    c->flags &= ~(kReplyHeap | kReplyStream);
    c->path.clear();
    // requestCount is the number of requests already finished. With a limit of 100, the request
    // that starts at count 99 is the last, and StartReply has marked it with kConnClose.
    if (c->socket >= 0 && !(c->flags & kConnClose) && c->requestCount < kMaxRequestsPerConnection - 1) {
        ResetRequest(c);
        ++c->requestCount;
        c->waitingSince = GetTime();
        c->expires = c->waitingSince + kKeepAliveSeconds * 1000;
        // A request that arrived behind this one is worked on next.
        if (!c->pipelined.empty()) {
            // These bytes came from this same buffer behind a head, so they fit with their closing
            // zero. The copy follows ResetRequest, which sets pending to 0.
            std::memcpy(c->buffer, c->pipelined.data(), c->pipelined.size());
            c->pending = static_cast<int64_t>(c->pipelined.size());
            c->buffer[c->pending] = 0;
            c->pipelined.clear();
        }
        return;
    }
    if (c->socket >= 0) {
        // The close and the count go together under the socket test, so a second call cannot lower
        // clientCount twice.
        close(c->socket);
        --server->clientCount;
    }
    c->socket = -1;
    c->requestCount = 0;
    c->flags = kConnClose;
    c->handler = nullptr;
    c->pipelined.clear();
}

void ServeConnection(HttpServer* server, HttpConnection* c, bool readable, bool writable) {
    int64_t now = GetTime();
    bool ended = false;
    if (c->flags & kConnReceiving) {
        if (!readable) return;
        if (ReceiveRequest(server, c) != 0) {
            FinishRequest(server, c);
            ended = true;
        }
    } else if (!writable) {
        return;
    }
    if (c->streamWaiting) {
        if (!StreamWaitOver(c, now)) return;
        c->streamWaiting = c->streamWoken = false;
    }
    // A reply starts going out at once; requests that were already received follow it.
    while (c->socket >= 0 && !(c->flags & kReplyTakenOver)) {
        // A finished or failed send ends the request. The next turn then finds either a closed
        // socket or the pipelined bytes that FinishRequest put into the buffer.
        if (c->flags & kConnSending) {
            if (SendStep(server, c) == 0) break;
            FinishRequest(server, c);
            ended = true;
            continue;
        }
        // Without a request that has just ended, pending bytes are an incomplete request that
        // ReceiveRequest has already looked at.
        if (c->pending == 0 || !ended) break;
        ended = false;
        if (ProcessReceived(server, c) != 0) {
            FinishRequest(server, c);
            ended = true;
        } else if (c->flags & kConnReceiving) {
            ended = true;  // an incomplete request waits for more bytes under the keep-alive limit
            break;
        }
    }
    // After an ended request the shorter story is already told by FinishRequest: its keep-alive
    // limit stays in expires and is not replaced by the idle limit.
    if (!ended && c->socket >= 0) c->expires = now + server->idleTimeout * 1000;
}
