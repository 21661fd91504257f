// Clients that hold the server's resources: slow senders, requests never
// finished, and many large bodies at once. Real sockets on 127.0.0.1; every
// loop is bounded in count and time.
#include "server/http_request.h"
#include "tests/server/server_fixture.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ClientLimitsTest : public ServerTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root());
        WriteFile(file("a.txt"), "hello\n");
    }
};

TEST_F(ClientLimitsTest, SlowClientsDoNotDelayANormalOne) {
    Open();  // 32 clients
    constexpr int kSlowClients = 300;
    std::vector<std::unique_ptr<RawHttpClient>> slow;
    for (int i = 0; i < kSlowClients; ++i) {
        slow.push_back(std::make_unique<RawHttpClient>(port));
        // Half of them trickle a head, half a body.
        slow.back()->Send(i % 2 ? "GET /a.txt HTTP/1.1\r\nX-Slow: " : "POST /a.txt HTTP/1.1\r\nContent-Length: 100000\r\n\r\n");
    }
    std::atomic<bool> stop{false};
    std::thread dribbler([&] {
        for (int round = 0; round < 50 && !stop; ++round) {
            for (auto& client : slow) client->Send("x");  // fails quietly once the server closed it
            std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(500ms);
    auto start = Clock::now();
    RawReply reply = Get("/a.txt");
    auto waited = Clock::now() - start;
    stop = true;
    dribbler.join();
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ("hello\n", reply.body);
    EXPECT_LT(waited, 2s);
    HttpServerClose(&server);
    // The limit held: slow clients gave way to newer ones rather than piling up.
    EXPECT_LE(server.stats.peakClients, 32);
    EXPECT_GE(server.stats.connectionsEvicted, kSlowClients - 32);
}

TEST_F(ClientLimitsTest, ClientsBeyondBusyConnectionsAreToldAtOnce) {
    WriteFile(file("large.bin"), std::string(8 << 20, 'y'));
    Start(3600, 2);
    // Both places are taken by replies that are not read: nothing can give way.
    std::vector<std::unique_ptr<RawHttpClient>> readers;
    for (int i = 0; i < 2; ++i) {
        readers.push_back(std::make_unique<RawHttpClient>(port, 4096));
        ASSERT_TRUE(readers.back()->Send("GET /large.bin HTTP/1.1\r\n\r\n"));
    }
    std::this_thread::sleep_for(300ms);
    auto start = Clock::now();
    RawReply reply = Get("/a.txt");
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(503, reply.status);
    EXPECT_EQ("close", reply.Header("Connection"));
    readers.pop_back();  // its reply fails and frees the place
    int status = 0;
    for (int attempt = 0; attempt < 20 && status != 200; ++attempt) {
        status = Get("/a.txt").status;
        if (status != 200) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(200, status);
    HttpServerClose(&server);
    EXPECT_GE(server.stats.clientsRefused, 1);
}

TEST_F(ClientLimitsTest, RequestsNotSentInTimeAreClosed) {
    server.requestTimeout = 1;
    Start(3600, 32);
    RawHttpClient kept(port);  // a whole request, then a keep-alive wait longer than the deadline
    RawReply reply;
    ASSERT_TRUE(kept.Send("GET /a.txt HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(kept.ReadReply(reply));
    RawHttpClient silent(port);
    RawHttpClient head(port);
    RawHttpClient body(port);
    ASSERT_TRUE(head.Send("GET /a.txt HTTP/1.1\r\nX-Slow: "));
    ASSERT_TRUE(body.Send("POST /a.txt HTTP/1.1\r\nContent-Length: 1000\r\n\r\n"));
    auto start = Clock::now();
    bool headClosed = false, bodyClosed = false;
    for (int round = 0; round < 30 && !(headClosed && bodyClosed); ++round) {
        if (!headClosed) headClosed = !head.Send("x") || head.ClosedByServer(100);
        if (!bodyClosed) bodyClosed = !body.Send("y") || body.ClosedByServer(100);
    }
    auto waited = Clock::now() - start;
    EXPECT_TRUE(headClosed);
    EXPECT_TRUE(bodyClosed);
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 4s);
    EXPECT_TRUE(silent.ClosedByServer(1000));
    // The wait between requests keeps its own, longer limit.
    ASSERT_TRUE(kept.Send("GET /a.txt HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(kept.ReadReply(reply));
    EXPECT_EQ("hello\n", reply.body);
    HttpServerClose(&server);
    EXPECT_GE(server.stats.requestsTimedOut, 3);
}

TEST_F(ClientLimitsTest, BodiesHeldTogetherStayUnderTheirBound) {
    Open();
    constexpr int64_t kBody = kMaxRequestBody;
    constexpr int kFitting = static_cast<int>(kMaxHeldRequestBodies / kBody);
    constexpr int kSenders = kFitting + 4;
    const std::string part(64 << 10, 'b');
    std::vector<std::unique_ptr<RawHttpClient>> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.push_back(std::make_unique<RawHttpClient>(port));
        ASSERT_TRUE(senders.back()->Send("POST /a.txt HTTP/1.1\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n" + part));
    }
    std::this_thread::sleep_for(500ms);
    int refused = 0;
    std::vector<RawHttpClient*> held;
    for (auto& sender : senders) {
        RawReply reply;
        if (sender->ReadReply(reply, false, 100)) {
            EXPECT_EQ(503, reply.status);
            refused += reply.status == 503;
        } else {
            held.push_back(sender.get());
        }
    }
    EXPECT_EQ(kSenders - kFitting, refused);
    ASSERT_EQ(static_cast<size_t>(kFitting), held.size());
    // The bound is on all bodies together: even a small one waits for room.
    EXPECT_EQ(503, FetchOnce(port, "POST /a.txt HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc").status);
    held.front()->ShutdownWrite();  // the body can never be completed: its room is given back
    EXPECT_TRUE(held.front()->ClosedByServer(2000));
    int status = 0;
    for (int attempt = 0; attempt < 20 && status != 200; ++attempt) {
        status = FetchOnce(port, "POST /a.txt HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc").status;
        if (status != 200) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(200, status);
    senders.clear();
    HttpServerClose(&server);
    EXPECT_GE(server.stats.bodiesRefused, kSenders - kFitting + 1);
    EXPECT_EQ(0, server.bodyBytesHeld);
}

}  // namespace
