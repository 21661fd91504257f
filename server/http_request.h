// Receiving a request, reading its head and query variables, and calling the
// URL handlers.
#pragma once

#include "server/http_server.h"

#include <cstdint>

// Requests larger than this are refused with 413 before anything is allocated.
constexpr int64_t kMaxRequestBody = 8 << 20;
constexpr int kMaxRequestPath = 512;
// Bodies are held whole until their request ends; this bounds all of them
// together, so many clients sending large bodies slowly cannot exhaust memory.
// A body that would pass it is refused with 503.
constexpr int64_t kMaxHeldRequestBodies = int64_t(64) << 20;

// Called when a receiving connection is readable: 0 to go on, nonzero to end the request.
int32_t ReceiveRequest(HttpServer* server, HttpConnection* connection);
// Takes the connection's body out of the server's count of held bodies.
void ReleaseBodyReservation(HttpServer* server, HttpConnection* connection);
// Works on the bytes already in the buffer (after a receive, or pipelined ones).
int32_t ProcessReceived(HttpServer* server, HttpConnection* connection);
// 0, or -1 when the head is not a valid request head.
int32_t ParseRequestHeaders(HttpConnection* connection);
// The number of variables, or -1 when there are none.
int32_t ParseQueryVars(HttpRequestParam* param);
// The value of the n-th variable of that exact name, or null.
const char* GetQueryVar(const HttpQueryVar* vars, const char* name, int n = 0);
int32_t GetQueryVarInt(const HttpQueryVar* vars, const char* name, int32_t fallback);
// '+' to a blank, "%xx" to its byte; a '%' without two digits after it ends the text.
void UrlDecode(char* text);
// Copies up to the delimiter (at most capacity - 1 characters): the count copied
// when the delimiter was reached, else 0.
int32_t CopyUntilChar(const char* text, char delimiter, char* output, int32_t capacity);
const char* FindNoCase(const char* text, const char* pattern);
// The answer of the handler that took the request, 0 when none did.
uint32_t DispatchUrlHandlers(HttpServer* server, HttpConnection* connection);
