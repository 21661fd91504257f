// Reply headers and the sending of buffered, streamed and fixed replies.
#pragma once

#include "server/http_server.h"

#include <cstdint>
#include <ctime>

// The header lines in their fixed order; the length, or -1 when they do not fit.
int32_t BuildResponseHeader(HttpConnection* connection, time_t modified, char* output, int32_t capacity);
// "Sun, 06 Nov 1994 08:49:37 GMT"; the length written.
int32_t FormatHttpDate(time_t time, char* output, int32_t capacity);
// Readies the header (and the chunk framing) of a buffer or stream reply: 0, or -1.
int32_t SendResponseHeader(HttpServer* server, HttpConnection* connection);
// 0 more to send, 1 complete, -1 failed (close is set).
int32_t SendReplyData(HttpServer* server, HttpConnection* connection);
// Parks a stream reply until the descriptor is readable or the time has come (kReplyWait).
void WaitForStream(HttpConnection* connection, int fd, int64_t until);
// Whether a parked stream is due to call its handler again.
bool StreamWaitOver(const HttpConnection* connection, int64_t now);
// The fixed 404 reply; the connection stays open.
void SendNotFound(HttpConnection* connection);
// The fixed 301 reply; the connection closes after it. A location that cannot
// be a header value (control characters, too long) is refused with 400 instead.
void SendRedirect(HttpConnection* connection, const char* location);
// A bodiless error reply ("400 Bad Request") after which the connection closes.
void SendErrorReply(HttpConnection* connection, const char* status);

// Sends what is framed and pending; the bytes sent, or -1 on a socket error.
// Below kFrameDone while something is left.
int64_t SendFramed(HttpConnection* connection);
bool FrameIsEmpty(const HttpConnection* connection);
void ClearFrame(HttpConnection* connection);
// Chunk framing around a block of length bytes; last adds the closing chunk.
void FrameChunk(HttpConnection* connection, int64_t length, bool last, bool upperCase);
