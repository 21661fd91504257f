// The embedded HTTP server ("Brenlow"): one record per server, one per
// client connection, a prefix table of URL handlers, and one thread per
// server that multiplexes every socket with poll() and never blocks on one.
#pragma once

#include "core/engine/web_services.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct ArchiveReader;
struct HttpConnection;
struct HttpServer;
struct HttpRequestParam;

constexpr const char* kServerBanner = "Brenlow";
constexpr int kConnBufferSize = 32768;
constexpr int kKeepAliveSeconds = 15;
constexpr int kMaxRequestsPerConnection = 100;
// Seconds a client has to send a request head; a body gets as long again plus
// its length at kMinBodyBytesPerSecond. Clients that trickle bytes cannot hold
// a connection longer than that.
constexpr int kRequestTimeoutSeconds = 10;
constexpr int64_t kMinBodyBytesPerSecond = 16 << 10;

// The bits a URL handler answers; 0 means "not handled".
enum HttpReplyFlags : uint32_t {
    kReplyHeap = 0x1000,         // with kReplyBuffer: buffer is malloc'ed memory the server frees
    kReplyChunked = 0x2000,      // Transfer-Encoding: chunked (ignored for HTTP/1.0)
    kReplyFile = 0x10000,        // serve the file named in buffer, or the request path when empty
    kReplyBuffer = 0x20000,      // send size bytes at buffer
    kReplyHandlerFile = 0x40000, // send the descriptor the handler put into the connection's fd
    kReplyRedirect = 0x80000,    // 301 to the text in buffer, then close
    kReplyStream = 0x100000,     // send buffer, then call the handler again until it answers 0
    kReplyTakenOver = 0x200000,  // the handler owns the connection and its socket from now on
    kReplyRaw = 0x400000,        // no reply header: the handler's bytes are the whole reply
    kReplyForbidden = 0x800000,  // 403: the request may not do what it asks; the connection closes
    // With kReplyStream: nothing to send yet. The server goes on with its other
    // clients and calls the handler again once waitFd is readable or waitUntil
    // has come; the reply header waits for the first block, and a first
    // answer of 0 after waiting is "not handled" (404).
    kReplyWait = 0x1000000,
};

// The bits of HttpConnection::flags besides the reply bits.
enum HttpConnFlags : uint32_t {
    kConnGet = 0x1,
    kConnPost = 0x2,
    kConnHead = 0x4,        // like GET, but the reply goes out without its body
    kConnClose = 0x100,     // close the connection after this reply
    kConnSending = 0x40000000,
    kConnReceiving = 0x80000000,
};

using HttpHandlerFn = uint32_t (*)(HttpRequestParam* param);
// Event 0 at start (nonzero disables the row for that run), event 1 after the server thread ended.
using HttpHandlerControlFn = int32_t (*)(int32_t event, int32_t reserved, HttpServer* server);

struct HttpHandlerEntry {
    const char* prefix = nullptr;  // static text, not copied
    HttpHandlerFn handler = nullptr;
    HttpHandlerControlFn control = nullptr;
    void* userData = nullptr;
    bool disabled = false;  // by its control function, for the current run
};

struct HttpQueryVar {
    char* name = nullptr;
    char* value = nullptr;
};

struct HttpRequestParam {
    HttpServer* server = nullptr;
    HttpConnection* connection = nullptr;
    char* path = nullptr;  // after the matched prefix; the query is cut off by ParseQueryVars
    HttpQueryVar* vars = nullptr;
    int32_t varCount = -1;  // -1: not parsed, or nothing found
    const char* head = nullptr;
    char* buffer = nullptr;  // in: room for the reply; out: the reply bytes
    int32_t size = 0;        // in: room at buffer; out: reply length
    int64_t contentLength = 0;  // out: the length to announce when it differs from size
    int32_t contentType = 0;    // out: index into ContentTypeTable
    int waitFd = -1;            // out, with kReplyWait: the handler's descriptor to wait for; -1 none
    int64_t waitUntil = 0;      // out, with kReplyWait: GetTime() milliseconds to call again by; 0 none
    void* userData = nullptr;
    std::vector<HttpQueryVar> varStorage;  // what vars points into
};

struct HttpConnection {
    HttpConnection* next = nullptr;
    int socket = -1;  // -1 once closed
    uint32_t clientAddress = 0;  // IPv4, host byte order
    int32_t httpMinor = 0;       // 0 disables chunked replies
    int64_t rangeStart = 0;      // "Range: bytes=start-end"
    int64_t rangeEnd = -1;       // -1: to the end
    int64_t rangeTotal = 0;      // set by whoever serves a range: the entity length for Content-Range
    std::string path;            // without the leading '/', query included
    const char* referer = nullptr;  // into the buffer, up to the end of the line
    const char* host = nullptr;
    const char* origin = nullptr;        // "Origin:", up to the end of the line
    const char* secFetchSite = nullptr;  // "Sec-Fetch-Site:", up to the end of the line
    const char* transport = nullptr;
    int32_t headLength = 0;  // including the empty line; 0 while incomplete
    std::unique_ptr<char[]> body;  // POST body, NUL-terminated
    int64_t bodyLength = 0;
    int32_t cseq = 0;
    int64_t bytesSent = 0;
    int64_t contentLength = 0;  // of the reply (of the request body while receiving)
    int32_t contentType = 0;
    char* data = nullptr;  // where bytes are received to or sent from
    int64_t bufferSize = 0;
    int64_t pending = 0;
    int fd = -1;  // the file being sent
    uint32_t flags = 0;
    HttpHandlerEntry* handler = nullptr;  // the row that answered
    void* replyMemory = nullptr;          // freed with free() when kReplyHeap is set
    int64_t connectTime = 0;  // milliseconds of GetTime()
    int64_t expires = 0;
    int32_t requestCount = 0;
    const char* contentTypeText = nullptr;  // replaces the table entry when set
    int64_t waitingSince = 0;     // when it began to wait for its current request
    int64_t requestDeadline = 0;  // while receiving: when the request must be in; 0 while idle between requests
    int64_t bodyReserved = 0;     // the body's share of the server's bodyBytesHeld

    // Reply framing: header or chunk size before the current block, chunk end after it.
    char frameHead[1024];
    int32_t frameHeadLength = 0;
    int32_t frameHeadSent = 0;
    char frameTail[16];
    int32_t frameTailLength = 0;
    int32_t frameTailSent = 0;
    // File replies.
    int64_t fileOffset = 0;
    int64_t fileRemaining = 0;  // not yet read
    // Request parsing.
    bool pathFromHandler = false;
    bool streamEnded = false;
    // A stream reply waiting for its handler's descriptor or time (kReplyWait).
    bool streamWaiting = false;
    bool streamWoken = false;     // its descriptor became readable
    bool headerDeferred = false;  // nothing sent yet: the header goes with the first block
    int streamWaitFd = -1;        // the handler's; never closed here
    int64_t streamWaitUntil = 0;
    int32_t headScanned = 0;
    std::string pipelined;  // bytes received after the current request

    char buffer[kConnBufferSize];
};

struct HttpServerStats {
    int32_t peakClients = 0;
    int32_t requestsReceived = 0;
    int32_t requestsDispatched = 0;
    int32_t filesServed = 0;
    int64_t fileBytesSent = 0;
    int32_t handlerReplies = 0;
    int32_t expiredConnections = 0;
    int32_t postRequests = 0;
    int32_t connectionsEvicted = 0;  // waiting ones closed at the client limit to make room
    int32_t clientsRefused = 0;      // answered 503 at the client limit, every connection being busy
    int32_t requestsTimedOut = 0;    // closed for not sending the request in time
    int32_t bodiesRefused = 0;       // answered 503 when the bodies held together would pass their bound
};

struct HttpServer {
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    HttpConnection* connections = nullptr;
    std::atomic<int32_t> stopRequested{0};
    std::atomic<int32_t> running{0};
    int listenSocket = -1;
    int32_t port = 0;
    int32_t maxClients = 0;
    std::string documentRoot;
    std::vector<HttpHandlerEntry> handlers;  // ends with a row whose prefix is null
    int64_t idleTimeout = 0;                 // seconds; 0 at start gives 120
    int64_t requestTimeout = 0;              // seconds; 0 at start gives kRequestTimeoutSeconds
    int64_t bodyBytesHeld = 0;               // what the request bodies of all connections hold together
    std::thread thread;
    int64_t startTime = 0;
    int32_t clientCount = 0;
    HttpServerStats stats;
    uint32_t bindAddress = 0;  // IPv4, network byte order; 0 = all interfaces
    // Refuse (403) every HTTP request whose Host does not name this machine:
    // a browser led to a rebound DNS name must not reach the program.
    bool checkHost = false;
    std::unique_ptr<ArchiveReader, void (*)(ArchiveReader*)> archive;

    int wakeFd = -1;         // breaks the thread's poll() when a stop is requested
    std::string realRoot;    // the document root with every link resolved
    int rootFd = -1;         // the document root, opened by the server thread when it first serves a file
    int64_t acceptAfter = 0; // accepts wait until then after the system ran out of descriptors
};

extern HttpServer MainHttpServer;
extern HttpServer StreamHttpServer;

// One start attempt on server->port: 0, or -1 when running already or on failure.
int32_t HttpServerStart(HttpServer* server);
// Stops a running server: waits for its thread to end, then sends the stop events.
int32_t HttpServerStop(HttpServer* server);
// Asks the server thread to end and returns; `running` falls to 0 when it has.
void HttpServerRequestStop(HttpServer* server);
// Nothing to start on this system: 1.
int InitWinsock();
// The listening socket, or -1; a port of 0 takes any free port and stores it.
int OpenListenSocket(HttpServer* server);
int StartServerThread(std::thread& thread, int (*routine)(HttpServer*), HttpServer* server);
int HttpServerThread(HttpServer* server);
// Ends the current request: readies the connection for the next one or closes it.
void FinishRequest(HttpServer* server, HttpConnection* connection);

// The new row's number (from 1), or 0 when a row with the same prefix exists.
int32_t HttpServerAddHandler(HttpServer* server, const char* prefix, HttpHandlerFn handler,
                             HttpHandlerControlFn control);
// 0, or -1 when no row has that prefix.
int32_t HttpServerRemoveHandler(HttpServer* server, const char* prefix);

// A connection record for an accepted socket (non-blocking), or null.
HttpConnection* NewHttpConnection(HttpServer* server, int socket, uint32_t clientAddress);
// Ends what the connection still holds, closes its socket and frees the record.
void FreeHttpConnection(HttpServer* server, HttpConnection* connection);
// One step of a connection's work when poll() reported it readable or writable.
void ServeConnection(HttpServer* server, HttpConnection* connection, bool readable, bool writable);
