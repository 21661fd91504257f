// The server over real sockets: handlers, replies, keep-alive, limits, stop and start.
#include "tests/server/server_fixture.h"

#include "server/http_request.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;

// "echo": the method, the path after the prefix and every query variable, as text.
uint32_t EchoHandler(HttpRequestParam* p) {
    // The reply spells out what the server parsed, in a fixed form the tests compare whole, such
    // as "POST path= vars=1 [x=A b] body=x=%41+b".
    std::string text = (p->connection->flags & kConnPost) ? "POST" : "GET";
    // Copied by its length before the parse below, so the reply can show the body as it arrived:
    // x=%41+b stays x=%41+b here, while the variable list shows the decoded "A b".
    std::string body = p->connection->body ? std::string(p->connection->body.get(), p->connection->bodyLength) : "";
    int count = ParseQueryVars(p);  // cuts the body in place
    // A count of -1 means there was no query and no body to parse, as for /echo/sub. The loop
    // below then runs zero times and only "vars=-1" shows.
    text += " path=" + std::string(p->path) + " vars=" + std::to_string(count);
    for (int i = 0; i < count; ++i) text += std::string(" [") + p->vars[i].name + "=" + p->vars[i].value + "]";
    if (!body.empty()) text += " body=" + body;
    // The text goes in without a terminating zero; p->size carries its length to the server.
    std::memcpy(p->buffer, text.data(), text.size());
    p->size = static_cast<int32_t>(text.size());
    p->contentType = 3;
    return kReplyBuffer;
}

// The target is the decoded value of "to", left in the buffer as a C string, so no size is set.
// Without a "to" the target is an empty string.
uint32_t RedirectHandler(HttpRequestParam* p) {
    ParseQueryVars(p);
    std::strcpy(p->buffer, GetQueryVar(p->vars, "to") ? GetQueryVar(p->vars, "to") : "");
    return kReplyRedirect;
}

uint32_t ChunkedHandler(HttpRequestParam* p) {
    std::strcpy(p->buffer, "hello");
    p->size = 5;
    return kReplyBuffer | kReplyChunked;
}

// Raised by the handler on the server's side and read by the test, hence atomic.
std::atomic<int> g_streamEndCalls{0};
// Three blocks, counted in the connection's reply memory, then the end.
uint32_t StreamHandler(HttpRequestParam* p) {
    // The slot holds a plain count, not an address. It belongs to the connection, so the count
    // survives from one call of the handler to the next, and a null pointer reads as 0 blocks
    // sent.
    void*& state = p->connection->replyMemory;
    intptr_t sent = reinterpret_cast<intptr_t>(state);
    // A negative size on entry is the server's call to end the stream, not a request for a block.
    // There is no memory to free; the slot is only put back to null.
    if (p->size < 0) {
        ++g_streamEndCalls;
        state = nullptr;
        return 0;
    }
    // Calls one to three send "block1;" to "block3;", seven bytes each. The fourth finds sent == 3
    // and returns 0, which ends the stream.
    if (sent == 3) return 0;
    state = reinterpret_cast<void*>(++sent);
    std::string block = "block" + std::to_string(sent) + ";";
    std::memcpy(p->buffer, block.data(), block.size());
    p->size = static_cast<int32_t>(block.size());
    return kReplyStream | kReplyChunked;
}

// Only a file name goes into the buffer; the server opens and reads the file. The name is
// relative, and the test puts big.bin in place before it asks.
uint32_t ChunkedFileHandler(HttpRequestParam* p) {
    std::strcpy(p->buffer, "big.bin");
    return kReplyFile | kReplyChunked;
}

// The answer has the chunked flag but no kind of reply, so the server has nothing to send for the
// request.
uint32_t NoReplyHandler(HttpRequestParam*) { return kReplyChunked; }

// "own": the handler opens the file itself ("own/none" opens nothing).
uint32_t OwnFileHandler(HttpRequestParam* p) {
    // The file is a.txt whatever follows the prefix, except "/none", which leaves -1 as the
    // descriptor and so leads to a 404. The handler does not close what it opened: the descriptor
    // is handed over in the connection.
    std::string name = p->server->documentRoot + "/a.txt";
    p->connection->fd = std::strcmp(p->path, "/none") == 0 ? -1 : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    return kReplyHandlerFile;
}

// The first flag is set when the slow handler is about to return. The second is a copy of the
// first taken at the stop event, so it is true only if the handler finished before that event.
std::atomic<bool> g_slowDone{false};
std::atomic<bool> g_stopSeenAfterSlow{false};
uint32_t SlowHandler(HttpRequestParam* p) {
    // Much longer than the 300 ms the test waits before it closes the server, so the close arrives
    // while this handler still sleeps.
    std::this_thread::sleep_for(1500ms);
    g_slowDone = true;
    p->size = 0;
    return kReplyBuffer;
}
int32_t SlowControl(int32_t event, int32_t, HttpServer*) {
    // Event 1 is the stop of the server, event 0 its start.
    if (event == 1) g_stopSeenAfterSlow = g_slowDone.load();
    return 0;
}

// Indexed by the event number, 0 for start and 1 for stop.
std::atomic<int> g_controlEvents[2];
int32_t RefusingControl(int32_t event, int32_t, HttpServer*) {
    ++g_controlEvents[event];
    // An answer other than 0 to the start event turns the handler's row off for that run: its
    // address then gives 404, and it gets no stop event either.
    return event == 0 ? 1 : 0;
}

// Fills the handler table and the document root but leaves the server closed. Each test opens it
// itself, because some need their own idle time or connection limit, or further handlers that must
// be in the table before the start.
class HttpServerTest : public ServerTest {
protected:
    void SetUp() override {
        struct Row {
            const char* prefix;
            HttpHandlerFn handler;
        } rows[] = {{"echo", EchoHandler},     {"go", RedirectHandler},          {"chunk", ChunkedHandler},
                    {"stream", StreamHandler}, {"bigchunks", ChunkedFileHandler}, {"nothing", NoReplyHandler},
                    {"own", OwnFileHandler}};
        // Prefixes are given without the leading slash. The null is the control function: these
        // rows hear nothing of start and stop.
        for (const Row& row : rows) HttpServerAddHandler(&server, row.prefix, row.handler, nullptr);
        std::filesystem::create_directories(root());
        WriteFile(file("a.txt"), "hello\n");
    }
};

// Compares whole replies, so a changed header name, order or letter case shows. The length of 125
// in the 404 is the exact size of the HTML after the blank line and has to follow any change to
// that text.
TEST_F(HttpServerTest, NotFoundAndRedirectByteForByte) {
    Open();
    RawHttpClient client(port);
    ASSERT_TRUE(client.Send("GET /missing HTTP/1.1\r\n\r\n"));
    std::string expected =
        "HTTP/1.1 404 Not Found\r\nServer: Brenlow\r\nConnection: Keep-Alive\r\nContent-length: 125\r\n"
        "Content-Type: text/html\r\n\r\n<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1>"
        "<p>The requested URL has no content.</p></body></html>";
    // Reads exactly as many bytes as expected, since the connection stays open and no close marks
    // the end of the reply.
    EXPECT_EQ(expected, client.ReadBytes(expected.size()));
    // The connection stays open after a 404; a 301 closes it.
    ASSERT_TRUE(client.Send("GET /go?to=/index.htm%3Fa%3Db HTTP/1.1\r\n\r\n"));
    // The target was decoded once: %3F became ? and %3D became =. The reply has no length, so the
    // close is what ends it.
    EXPECT_EQ("HTTP/1.1 301 Moved Permanently\r\nServer: Brenlow\r\nLocation: /index.htm?a=b\r\n\r\n", client.ReadToClose());
    // A target with a line break cannot add header lines.
    RawReply reply = Get("/go?to=/x%0D%0ASet-Cookie:%20a=b");
    // %0D%0A decodes to a line break inside the target, so the server answers 400 in place of the
    // redirect.
    EXPECT_EQ(400, reply.status);
    EXPECT_FALSE(reply.HasHeader("Set-Cookie"));
    EXPECT_FALSE(reply.HasHeader("Location"));
    // Long targets are sent whole.
    std::string far(301, 'x');
    // The target is a slash and 300 letters, 301 characters in all.
    far[0] = '/';
    EXPECT_EQ(far, Get("/go?to=" + far).Header("Location"));
}

// The rows fix the parsing rules: a name without "=" is a variable with an empty value, repeated
// names are kept in order, and a query takes precedence over a POST body. With /echo?q=1 the count
// is 1, from the query, and the body a=1, line break, b=2 stays unparsed.
TEST_F(HttpServerTest, QueryVariablesAndPostBodies) {
    Open();
    struct Case {
        const char* request;
        const char* body;
    } cases[] = {
        {"GET /echo?x=%41+b&flag&a=1&a=2 HTTP/1.1\r\n\r\n", "GET path= vars=4 [x=A b] [flag=] [a=1] [a=2]"},
        {"GET /echo/sub HTTP/1.1\r\n\r\n", "GET path=/sub vars=-1"},
        {"POST /echo HTTP/1.1\r\nContent-Length: 7\r\n\r\nx=%41+b", "POST path= vars=1 [x=A b] body=x=%41+b"},
        {"POST /echo?q=1 HTTP/1.1\r\nContent-Length: 8\r\n\r\na=1\r\nb=2", "POST path= vars=1 [q=1] body=a=1\r\nb=2"},
        {"POST /echo HTTP/1.1\r\ncontent-length: 3\r\n\r\nabc", "POST path= vars=1 [abc=] body=abc"},
        {"POST /echo HTTP/1.1\r\nCONTENT-LENGTH: 3\r\n\r\nabc", "POST path= vars=1 [abc=] body=abc"},
        {"GET /rtsp://host:554/echo?z=9 HTTP/1.1\r\n\r\n", "GET path= vars=1 [z=9]"},
    };
    // The last row has a whole rtsp address in the target: host and port are passed over, and
    // "echo" after them still finds its handler.
    for (const Case& c : cases) EXPECT_EQ(c.body, FetchOnce(port, c.request).body) << c.request;
}

// The ten bytes of the body arrive in three sends: 3 of "k=v", 4 of "&n=1" and 3 of "xyz". The
// pauses let the server read them apart, so it has to gather the body over several reads.
TEST_F(HttpServerTest, PostBodyInPiecesAndTrailingLineBreak) {
    Open();
    RawHttpClient client(port);
    ASSERT_TRUE(client.Send("POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nk=v"));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(client.Send("&n=1"));
    std::this_thread::sleep_for(100ms);
    // The body ends with "xyz"; the CRLF after it is no request of its own.
    ASSERT_TRUE(client.Send("xyz\r\nGET /a.txt HTTP/1.1\r\n\r\n"));
    // The last send carries the end of the body, a stray line break and a full request. A server
    // that took the line break for a request would answer with an error before the file.
    RawReply reply;
    ASSERT_TRUE(client.ReadReply(reply));
    EXPECT_EQ("POST path= vars=2 [k=v] [n=1xyz] body=k=v&n=1xyz", reply.body);
    ASSERT_TRUE(client.ReadReply(reply));
    EXPECT_EQ("hello\n", reply.body);
}

// If the server missed a length because of its letter case, it would take the body for a GET of
// a.txt and send a second reply. The test therefore looks for the body in the echo and for silence
// afterwards.
TEST_F(HttpServerTest, HeaderNamesInAnyCaseFrameTheRequest) {
    Open();
    // The body of each POST looks like a second request; it must stay a body.
    const std::string hidden = "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string lengths[] = {"content-length", "CONTENT-LENGTH", "cONTENT-lENGTH"};
    for (const std::string& name : lengths) {
        RawHttpClient client(port);
        ASSERT_TRUE(client.Send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nconnection: close\r\n" + name + ": " +
                                std::to_string(hidden.size()) + "\r\n\r\n" + hidden));
        RawReply reply;
        ASSERT_TRUE(client.ReadReply(reply)) << name;
        EXPECT_EQ(200, reply.status) << name;
        EXPECT_NE(std::string::npos, reply.body.find("body=" + hidden)) << name;
        EXPECT_EQ("close", reply.Header("Connection")) << name;
        // No second reply: the lower-case "connection: close" ends the connection after the first.
        EXPECT_EQ("", client.ReadToClose(1000)) << name;
    }
    // A chunked body in any case is refused, never read as requests.
    for (const char* name : {"transfer-encoding", "TRANSFER-ENCODING"}) {
        // The chunked body holds the same GET. A single 400 followed by the close shows that none
        // of it was taken for a request.
        RawHttpClient client(port);
        ASSERT_TRUE(client.Send(std::string("POST /echo HTTP/1.1\r\n") + name + ": chunked\r\n\r\n" +
                                "2a\r\n" + hidden + "\r\n0\r\n\r\n"));
        RawReply reply;
        ASSERT_TRUE(client.ReadReply(reply)) << name;
        EXPECT_EQ(400, reply.status) << name;
        EXPECT_EQ("", client.ReadToClose(1000)) << name;
    }
}

// Covers the request line, the size limits and the framing of the body. The header of 40000
// letters has no end, so its 431 must come before any blank line. The length of 23 digits fits no
// 64-bit number and must give 413, not a wrapped small value. The row with a zero byte passes its
// length, 31, because a plain C string would stop at that byte.
TEST_F(HttpServerTest, BadRequestsAreAnsweredAndClosed) {
    Open();
    struct Case {
        std::string request;
        int status;
    } cases[] = {
        {"BLAH\r\n\r\n", 400},
        {"PUT /a.txt HTTP/1.1\r\n\r\n", 501},
        {"GET /a.txt\r\n\r\n", 400},
        {"GET a.txt HTTP/1.1\r\n\r\n", 400},
        {"GET /" + std::string(600, 'p') + " HTTP/1.1\r\n\r\n", 414},
        {"GET /a.txt HTTP/1.1\r\nX: " + std::string(40000, 'h'), 431},
        {std::string("GET /a.txt HTTP/1.1\r\nX: a\0b\r\n\r\n", 31), 400},
        {"POST /echo HTTP/1.1\r\nContent-Length: 9437184\r\n\r\n", 413},
        {"POST /echo HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413},
        {"POST /echo HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"POST /echo HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
        {"POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400},
        {"POST /echo HTTP/1.1\r\nContent-Length : 3\r\n\r\nabc", 400},
        {"POST /echo HTTP/1.1\r\nContent-Length\t: 3\r\n\r\nabc", 400},
    };
    for (const Case& c : cases) {
        // A new connection for each row, since the one before has been closed by the server.
        RawHttpClient client(port);
        ASSERT_TRUE(client.Send(c.request));
        RawReply reply;
        ASSERT_TRUE(client.ReadReply(reply)) << c.request.substr(0, 60);
        EXPECT_EQ(c.status, reply.status) << c.request.substr(0, 60);
        EXPECT_EQ("close", reply.Header("Connection"));
        // After a request whose end is in doubt, the bytes that follow could be taken for the next
        // request, so the connection has to end with the error.
        EXPECT_TRUE(client.ClosedByServer()) << c.request.substr(0, 60);
    }
}

// Ranges also work on a file the handler opened. "hello" with its line break is 6 bytes, and bytes
// 1-2 count from 0 with both ends included, which gives "el".
TEST_F(HttpServerTest, FileOpenedByTheHandler) {
    Open();
    RawReply own = Get("/own/a.txt?x=1");
    EXPECT_EQ("hello\n", own.body);
    EXPECT_EQ("text/plain", own.Header("Content-Type"));
    RawReply ranged = Get("/own/a.txt", "Range: bytes=1-2\r\n");
    EXPECT_EQ("bytes 1-2/6", ranged.Header("Content-Range"));
    EXPECT_EQ("el", ranged.body);
    EXPECT_EQ(404, Get("/own/none").status);
}

// The three requests share one connection, each sent only after the reply before it has been read.
TEST_F(HttpServerTest, KeepAliveAndConnectionClose) {
    Open();
    RawHttpClient client(port);
    RawReply reply;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.Send("GET /a.txt HTTP/1.1\r\n\r\n"));
        ASSERT_TRUE(client.ReadReply(reply));
        EXPECT_EQ("Keep-Alive", reply.Header("Connection"));
    }
    // A handler answer without a reply ends the request; the connection stays.
    ASSERT_TRUE(client.Send("GET /nothing HTTP/1.1\r\n\r\nGET /a.txt HTTP/1.1\r\nConnection: close\r\n\r\n"));
    // The first reply to arrive is already that of a.txt, so the request to /nothing produced no
    // bytes and did not swallow the request sent behind it.
    ASSERT_TRUE(client.ReadReply(reply));
    EXPECT_EQ("hello\n", reply.body);
    EXPECT_EQ("close", reply.Header("Connection"));
    EXPECT_TRUE(client.ClosedByServer());
}

// Three requests in one send. The replies must come in the order of the requests, and the rest of
// the input must not be lost after the first.
TEST_F(HttpServerTest, PipelinedRequestsAreAllAnswered) {
    Open();
    RawHttpClient client(port);
    ASSERT_TRUE(client.Send("GET /a.txt HTTP/1.1\r\n\r\nGET /echo?n=2 HTTP/1.1\r\n\r\nGET /missing HTTP/1.1\r\n\r\n"));
    RawReply reply;
    ASSERT_TRUE(client.ReadReply(reply));
    EXPECT_EQ("hello\n", reply.body);
    ASSERT_TRUE(client.ReadReply(reply));
    EXPECT_EQ("GET path= vars=1 [n=2]", reply.body);
    ASSERT_TRUE(client.ReadReply(reply));
    EXPECT_EQ(404, reply.status);
}

// The Keep-Alive header is a fixed text: max=99 does not count down. Only the Connection header
// tells that the hundredth reply is the last.
TEST_F(HttpServerTest, HundredRequestsThenClose) {
    Open();
    RawHttpClient client(port);
    RawReply reply;
    for (int i = 1; i <= 100; ++i) {
        ASSERT_TRUE(client.Send("GET /a.txt HTTP/1.1\r\n\r\n")) << i;
        ASSERT_TRUE(client.ReadReply(reply)) << i;
        EXPECT_EQ("timeout=15, max=99", reply.Header("Keep-Alive"));
        // The last one says it closes, so the client does not send into a closing socket.
        EXPECT_EQ(i < 100 ? "Keep-Alive" : "close", reply.Header("Connection")) << i;
    }
    EXPECT_TRUE(client.ClosedByServer());
}

TEST_F(HttpServerTest, ChunkedReplies) {
    Open();
    RawHttpClient client(port);
    ASSERT_TRUE(client.Send("GET /chunk HTTP/1.1\r\n\r\n"));
    RawReply reply;
    // With true only the header is read, so the chunk framing is still there for the raw reads
    // below.
    ASSERT_TRUE(client.ReadReply(reply, true));
    EXPECT_EQ("chunked", reply.Header("Transfer-Encoding"));
    EXPECT_FALSE(reply.HasHeader("Content-Length"));
    // 15 bytes: "5" and its line break are 3, hello and its line break 7, the closing chunk 5.
    EXPECT_EQ("5\r\nhello\r\n0\r\n\r\n", client.ReadBytes(15));

    // HTTP/1.0 gets the same reply unchunked.
    reply = FetchOnce(port, "GET /chunk HTTP/1.0\r\n\r\n");
    EXPECT_EQ("", reply.Header("Transfer-Encoding"));
    EXPECT_EQ("hello", reply.body);

    // A stream: one chunk per handler call, the end call exactly once, then the close.
    g_streamEndCalls = 0;
    RawHttpClient streaming(port);
    ASSERT_TRUE(streaming.Send("GET /stream HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(streaming.ReadReply(reply, true));
    // Each block is 7 bytes long, hence the three sizes of 7. Reading to the close also shows that
    // nothing follows the closing chunk.
    EXPECT_EQ("7\r\nblock1;\r\n7\r\nblock2;\r\n7\r\nblock3;\r\n0\r\n\r\n", streaming.ReadToClose());
    EXPECT_EQ(1, g_streamEndCalls.load());

    // A chunked file: blocks of the buffer's size, sizes in upper case.
    std::string content(40000, 'f');
    WriteFile(file("big.bin"), content);
    RawHttpClient files(port);
    ASSERT_TRUE(files.Send("GET /bigchunks HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(files.ReadReply(reply, true));
    // The framing takes 21 bytes and the read asks for 32 beyond the content, so stray bytes after
    // the closing chunk would show. The 40000 bytes split into 32768, which is 8000 in hex, and
    // 7232, which is 1C40.
    std::string raw = files.ReadBytes(content.size() + 32);
    EXPECT_EQ("8000\r\n" + content.substr(0, 32768) + "\r\n1C40\r\n" + content.substr(32768) + "\r\n0\r\n\r\n", raw);
}

// An idle time of one second with room for 32 connections, so the limit plays no part. Half a
// request counts as idle just like none at all.
TEST_F(HttpServerTest, IdleConnectionsExpire) {
    Start(1, 32);
    RawHttpClient silent(port);  // sends nothing: closed after the idle time
    RawHttpClient partial(port);
    ASSERT_TRUE(partial.Send("GET /a.txt HTTP/1.1\r\n"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(silent.ClosedByServer(5000));
    EXPECT_TRUE(partial.ClosedByServer(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_GE(server.stats.expiredConnections, 2);
}

// The clock starts once the reply is read. The connection must still be open after 13 s and closed
// within the next 5; the bounds of 14 and 18 s leave room around the 15 for a slow machine.
TEST_F(HttpServerTest, KeepAliveWaitEndsAfterFifteenSeconds) {
    Open();
    RawHttpClient client(port);
    RawReply reply;
    ASSERT_TRUE(client.Send("GET /a.txt HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(client.ReadReply(reply));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.ClosedByServer(13000));
    EXPECT_TRUE(client.ClosedByServer(5000));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GT(waited, 14s);
    EXPECT_LT(waited, 18s);
}

// With an idle time of 3600 s only the limit of 2 connections can close anything here. Four idle
// clients are two too many, and the request that follows may push out another, so the counts are
// lower bounds.
TEST_F(HttpServerTest, IdleConnectionsOverTheLimitAreClosed) {
    Start(3600, 2);
    std::vector<std::unique_ptr<RawHttpClient>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<RawHttpClient>(port));
    std::this_thread::sleep_for(1500ms);
    // Each new client took the place of the longest idle one; this one is served at once.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("hello\n", Get("/a.txt").body);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    int closed = 0;
    for (auto& client : idle) closed += client->ClosedByServer(2000);
    EXPECT_GE(closed, 2);
    EXPECT_GE(server.stats.connectionsEvicted, 2);
}

TEST_F(HttpServerTest, StopWaitsForTheThreadAndStartsAgain) {
    // These globals outlive a test, so they are reset in case the test runs more than once in a
    // process.
    g_slowDone = g_stopSeenAfterSlow = false;
    g_controlEvents[0] = g_controlEvents[1] = 0;
    // Both rows go in before Open, because the start event is sent while the server opens.
    HttpServerAddHandler(&server, "slow", SlowHandler, SlowControl);
    HttpServerAddHandler(&server, "refused", EchoHandler, RefusingControl);
    Open();
    EXPECT_EQ(1, g_controlEvents[0].load());
    EXPECT_EQ(404, Get("/refused").status);  // its row is off for this run
    RawHttpClient client(port);
    ASSERT_TRUE(client.Send("GET /slow HTTP/1.1\r\n\r\n"));
    std::this_thread::sleep_for(300ms);
    int firstPort = port;
    // Blocks for the rest of the handler's sleep, about 1.2 s.
    HttpServerClose(&server);
    // The stop came back only once the handler had returned, and its stop event came after that.
    EXPECT_TRUE(g_slowDone.load());
    EXPECT_TRUE(g_stopSeenAfterSlow.load());
    // The row that refused the start is left out of the stop as well.
    EXPECT_EQ(0, g_controlEvents[1].load());
    EXPECT_EQ(0, server.running.load());

    // The same record and port again, with the table kept.
    EXPECT_EQ(firstPort, HttpServerOpen(&server, firstPort, 0, root().c_str(), "127.0.0.1"));
    port = firstPort;
    EXPECT_EQ("GET path= vars=-1", Get("/echo").body);
    EXPECT_EQ(0, HttpServerOpen(&server, firstPort, 0, root().c_str(), "127.0.0.1"));  // already running
}

// The zeroed address has port 0, so the system picks a free port, and getsockname tells which. The
// socket keeps listening until the server has opened; closed earlier, it would leave the first
// port free and nothing to step over.
TEST_F(HttpServerTest, TakenPortMovesToTheNextOne) {
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(taken, 1));
    getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    int first = ntohs(address.sin_port);
    int got = HttpServerOpen(&server, first, 0, root().c_str(), "127.0.0.1");
    close(taken);
    EXPECT_EQ(first + 1, got);
}

// The table ends with a row whose prefix is null, so two handlers make three rows. Adding returns
// the number of handlers, or 0 for a prefix already there, whose first handler then stays.
// Removing wants the whole prefix: "kz" matches neither row and gives -1. Later rows move up when
// one goes.
TEST(HttpHandlerTable, AddAndRemove) {
    HttpServer server;
    EXPECT_EQ(1, HttpServerAddHandler(&server, "kz/queue.m3u", EchoHandler, nullptr));
    EXPECT_EQ(2, HttpServerAddHandler(&server, "kz/queue", EchoHandler, nullptr));
    EXPECT_EQ(0, HttpServerAddHandler(&server, "kz/queue", RedirectHandler, nullptr));
    ASSERT_EQ(3u, server.handlers.size());
    EXPECT_EQ(nullptr, server.handlers.back().prefix);
    EXPECT_EQ(EchoHandler, server.handlers[1].handler);
    EXPECT_EQ(-1, HttpServerRemoveHandler(&server, "kz"));
    EXPECT_EQ(0, HttpServerRemoveHandler(&server, "kz/queue.m3u"));
    EXPECT_STREQ("kz/queue", server.handlers[0].prefix);
}

}  // namespace
