// Stream replies that wait inside the server's poll loop (kReplyWait): for a
// descriptor of the handler's or for a time, while the server serves its
// other clients; the header goes with the first block, and a stream that
// ends before it is "not handled".
#include "tests/server/server_fixture.h"

#include "kzcommon/value_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// What the handlers wait on: a pipe the test writes to, and how often they were called.
struct WaitScene {
    int readEnd = -1;
    int writeEnd = -1;
    std::atomic<int> calls{0};
    std::atomic<int> endCalls{0};
};
WaitScene* g_scene = nullptr;

// Waits for the pipe; sends what it holds; ends at the pipe's end.
uint32_t PipeStreamHandler(HttpRequestParam* p) {
    if (!p->buffer) {
        ++g_scene->endCalls;
        return 0;
    }
    ++g_scene->calls;
    char bytes[256];
    const ssize_t got = read(g_scene->readEnd, bytes, sizeof bytes);
    if (got == 0) return 0;
    if (got < 0) {
        p->size = 0;
        p->waitFd = g_scene->readEnd;
        return kReplyStream | kReplyWait;
    }
    std::memcpy(p->buffer, bytes, static_cast<size_t>(got));
    p->size = static_cast<int32_t>(got);
    p->contentType = 3;
    return kReplyStream;
}

// Waits 200 ms by the clock, then gives up before sending anything.
uint32_t TimedGiveUpHandler(HttpRequestParam* p) {
    if (!p->buffer) return 0;
    const int call = ++g_scene->calls;
    if (call > 1) return 0;
    p->size = 0;
    p->waitUntil = GetTime() + 200;
    return kReplyStream | kReplyWait;
}

class StreamWaitTest : public ServerTest {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(0, pipe2(fds, O_NONBLOCK | O_CLOEXEC));
        scene.readEnd = fds[0];
        scene.writeEnd = fds[1];
        g_scene = &scene;
        HttpServerAddHandler(&server, "pipe", PipeStreamHandler, nullptr);
        HttpServerAddHandler(&server, "giveup", TimedGiveUpHandler, nullptr);
        Open();
        std::ofstream(file("page.txt")) << "served meanwhile";
    }
    void TearDown() override {
        ServerTest::TearDown();
        if (scene.writeEnd >= 0) close(scene.writeEnd);
        close(scene.readEnd);
        g_scene = nullptr;
    }
    WaitScene scene;
};

TEST_F(StreamWaitTest, AWaitingStreamHoldsUpNoOtherClientAndSendsOnceItsDescriptorIsReadable) {
    RawHttpClient waiting(port);
    ASSERT_TRUE(waiting.Send("GET /pipe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // Nothing to send yet: not even the header goes out, and the server answers others meanwhile.
    EXPECT_TRUE(waiting.ReadBytes(1, 300).empty());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(200, Get("/page.txt").status);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    const int callsWhileWaiting = scene.calls;
    EXPECT_LE(callsWhileWaiting, 2) << "a waiting stream is not called while its descriptor stays empty";

    ASSERT_EQ(5, write(scene.writeEnd, "first", 5));
    RawReply reply;
    ASSERT_EQ(0, close(scene.writeEnd));
    scene.writeEnd = -1;
    ASSERT_TRUE(waiting.ReadReply(reply));
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ("first", reply.body);
    EXPECT_EQ("none", reply.Header("Accept-Ranges"));
}

TEST_F(StreamWaitTest, AStreamThatEndsBeforeItsFirstBlockIsNotHandled) {
    const auto start = std::chrono::steady_clock::now();
    const RawReply reply = Get("/giveup");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(404, reply.status);
    EXPECT_EQ(2, scene.calls.load());
    EXPECT_GE(took, std::chrono::milliseconds(180));
    EXPECT_LT(took, std::chrono::milliseconds(2000));
}

TEST_F(StreamWaitTest, AClientThatGoesAwayEndsTheWaitingStream) {
    {
        RawHttpClient waiting(port);
        ASSERT_TRUE(waiting.Send("GET /pipe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_TRUE(waiting.ReadBytes(1, 200).empty());
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (scene.endCalls == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(1, scene.endCalls.load());
}

}  // namespace
