// The HTTP client against a real server on 127.0.0.1.
#include "kzcommon/http_client.h"

#include "tests/support/loopback_http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(HttpClient, StatusBodyAndRedirect) {
    LoopbackHttpServer server;
    server.Route("/ok", {200, "hello", "", 0});
    server.Route("/gone", {404, "nope", "", 0});
    server.Route("/moved", {302, "", server.url("/ok"), 0});
    struct Case {
        const char* path;
        int status;
        const char* body;
    } cases[] = {{"/ok", 200, "hello"}, {"/gone", 404, "nope"}, {"/moved", 200, "hello"}};
    for (const Case& c : cases) {
        HttpRequest request;
        ASSERT_EQ(0, httpInitReq(&request, nullptr));
        // The return value tells whether a reply arrived, not what it said: the 404 case also
        // returns 0 and is told apart by statusCode.
        ASSERT_EQ(0, httpRequest(&request, server.url(c.path).c_str())) << c.path;
        EXPECT_EQ(c.status, request.statusCode) << c.path;
        EXPECT_EQ(c.body, request.body) << c.path;
        EXPECT_EQ(request.body.size(), request.length);
        // Cleaning sets the length back to 0, so status and body have to be read before it.
        httpClean(&request);
        EXPECT_EQ(0u, request.length);
    }
    // Three requests reach the server as four: /moved answers 302 and the client then fetches /ok
    // itself.
    EXPECT_EQ("/ok /gone /moved /ok", server.seen());
}

TEST(HttpClient, WithoutFollowingARedirectIsTheReplyWithItsLocationAndHeaders) {
    LoopbackHttpServer server;
    CannedReply moved{302, "", "elsewhere.php", 0};
    moved.headers = "Last-Modified: Sat, 12 Dec 2009 10:00:00 GMT\r\n";
    server.Route("/moved", moved);
    HttpRequest request;
    httpInitReq(&request, nullptr);
    // With no redirects allowed, the 302 is the final reply and still counts as success. Its
    // location stays as the server sent it, relative and not resolved against the URL.
    request.maxRedirects = 0;
    ASSERT_EQ(0, httpRequest(&request, server.url("/moved").c_str()));
    EXPECT_EQ(302, request.statusCode);
    EXPECT_EQ("elsewhere.php", request.location);
    EXPECT_NE(std::string::npos, request.headers.find("Last-Modified: Sat, 12 Dec 2009 10:00:00 GMT\r\n"));
    EXPECT_EQ("/moved", server.seen());
}

TEST(HttpClient, ACancelEndsATransferUnderWay) {
    LoopbackHttpServer server;
    server.Route("/slow", {200, "late", "", 5000});
    // The request keeps a pointer to this flag and the thread a reference, so it must outlive both
    // the transfer and the thread.
    std::atomic<bool> cancel{false};
    HttpRequest request;
    httpInitReq(&request, nullptr);
    request.cancel = &cancel;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    // The reply is due after 5000 ms and the cancel comes after 200 ms, so a call that ends below
    // the 3000 ms limit was ended by the flag.
    EXPECT_EQ(-1, httpRequest(&request, server.url("/slow").c_str()));
    later.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_TRUE(request.body.empty());
}

TEST(HttpClient, TimeOutAndUnreachableFail) {
    LoopbackHttpServer server;
    server.Route("/slow", {200, "late", "", 3000});
    HttpRequest request;
    httpInitReq(&request, nullptr);
    // The limit of 300 ms runs out well before the reply that is due after 3000 ms.
    request.timeoutMs = 300;
    EXPECT_EQ(-1, httpRequest(&request, server.url("/slow").c_str()));
    EXPECT_FALSE(request.error.empty());
    EXPECT_TRUE(request.body.empty());

    // A port nothing listens on: the server's own port once it is gone.
    int port;
    {
        LoopbackHttpServer gone;
        port = gone.port();
    }
    // The request is used again after the failed one without a new httpInitReq. As no reply comes,
    // the status must be 0 and not a leftover.
    EXPECT_EQ(-1, httpRequest(&request, ("http://127.0.0.1:" + std::to_string(port) + "/").c_str()));
    EXPECT_EQ(0, request.statusCode);
}

TEST(HttpClient, OnlyHttpSchemesAreSpoken) {
    HttpRequest request;
    httpInitReq(&request, nullptr);
    // A file URL must fail and leave the body empty, so that local files cannot be read through
    // the client.
    EXPECT_EQ(-1, httpRequest(&request, "file:///etc/passwd"));
    EXPECT_TRUE(request.body.empty());
    EXPECT_EQ(-1, httpRequest(&request, ""));
}

}  // namespace
