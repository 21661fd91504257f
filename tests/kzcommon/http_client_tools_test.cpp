// The HTTP client against a real server on 127.0.0.1.
#include "kzcommon/http_client.h"

#include "tests/support/loopback_http_server.h"

#include <gtest/gtest.h>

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
        ASSERT_EQ(0, httpRequest(&request, server.url(c.path).c_str())) << c.path;
        EXPECT_EQ(c.status, request.statusCode) << c.path;
        EXPECT_EQ(c.body, request.body) << c.path;
        EXPECT_EQ(request.body.size(), request.length);
        httpClean(&request);
        EXPECT_EQ(0u, request.length);
    }
    EXPECT_EQ("/ok /gone /moved /ok", server.seen());
}

TEST(HttpClient, TimeOutAndUnreachableFail) {
    LoopbackHttpServer server;
    server.Route("/slow", {200, "late", "", 3000});
    HttpRequest request;
    httpInitReq(&request, nullptr);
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
    EXPECT_EQ(-1, httpRequest(&request, ("http://127.0.0.1:" + std::to_string(port) + "/").c_str()));
    EXPECT_EQ(0, request.statusCode);
}

TEST(HttpClient, OnlyHttpSchemesAreSpoken) {
    HttpRequest request;
    httpInitReq(&request, nullptr);
    EXPECT_EQ(-1, httpRequest(&request, "file:///etc/passwd"));
    EXPECT_TRUE(request.body.empty());
    EXPECT_EQ(-1, httpRequest(&request, ""));
}

}  // namespace
