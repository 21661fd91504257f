// The call queue to the GUI thread, with this test's thread as the GUI thread.
#include "gui/gui_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Checks how calls cross from worker threads to the GUI thread: posts wait for a drain, while
// sends block until the GUI thread has run them. SetUp opens the queue on the test's own thread,
// which thereby becomes the GUI thread, and TearDown closes it, a second time where the test has
// already done so. The remaining tests cover what must keep that thread serving calls while it
// waits, and what happens to senders when the queue closes.
class GuiCallsTest : public ::testing::Test {
protected:
    void SetUp() override { OpenGuiQueue(); }
    void TearDown() override { CloseGuiQueue(); }
};

TEST_F(GuiCallsTest, PostsRunInOrderOnTheGuiThreadOnly) {
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread poster([&] {
        // The index is captured by value, because the loop is over when the calls run; the vector
        // and the id outlive them.
        for (int i = 0; i < 3; ++i) PostToGui([&, i] { order.push_back(i); ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(0, DrainGuiQueue());  // other threads run nothing
    });
    poster.join();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(3, DrainGuiQueue());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
}

TEST_F(GuiCallsTest, AWorkerSendingWhileTheGuiThreadWaitsForItDoesNotDeadlock) {
    std::atomic<bool> finished{false};
    int answer = 0;
    std::thread worker([&] {
        // The send returns after the call has run, so answer is set before finished is.
        EXPECT_EQ(0, SendToGui([&] { answer = 42; }));
        finished = true;
    });
    // The GUI thread waits for the worker; the wait runs the worker's call.
    EXPECT_TRUE(WaitPumping([&] { return finished.load(); }, 5000));
    worker.join();
    EXPECT_EQ(42, answer);
}

TEST_F(GuiCallsTest, ASendFromTheGuiThreadRunsAtOnce) {
    bool ran = false;
    EXPECT_EQ(0, SendToGui([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST_F(GuiCallsTest, ClosingReleasesWaitingSendersAndRefusesNewCalls) {
    // Starts at 1, which is neither success nor refusal, so the -1 below must come from the send.
    std::atomic<int> result{1};
    std::thread worker([&] { result = SendToGui([] { ADD_FAILURE() << "a dropped call ran"; }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CloseGuiQueue();
    worker.join();
    EXPECT_EQ(-1, result);
    EXPECT_EQ(-1, PostToGui([] {}));
    EXPECT_FALSE(IsGuiThread());
}

TEST_F(GuiCallsTest, TheGuiThreadRunsSendsWhileItWaitsForAMutex) {
    std::recursive_timed_mutex guiMutex;
    std::atomic<bool> holding{false};
    std::thread worker([&] {
        std::lock_guard<std::recursive_timed_mutex> hold(guiMutex);
        holding = true;
        SendToGui([] {});  // needs the GUI thread while holding the mutex
    });
    while (!holding) std::this_thread::yield();
    // A plain lock would hang here: the worker keeps the mutex until its send is served, and only
    // this thread can serve it.
    PumpingLock lock(guiMutex, 5000);
    EXPECT_TRUE(lock.owns());
    lock.unlock();
    worker.join();
}

TEST_F(GuiCallsTest, ATimedOutLockReleasesNothing) {
    std::recursive_timed_mutex guiMutex;
    std::atomic<bool> holding{false}, release{false};
    std::thread holder([&] {
        guiMutex.lock();
        holding = true;
        while (!release) std::this_thread::yield();
        guiMutex.unlock();
    });
    while (!holding) std::this_thread::yield();
    // Tried on the GUI thread and on another, as a lock has to give up cleanly on both.
    for (bool gui : {true, false}) {
        auto attempt = [&] {
            PumpingLock lock(guiMutex, 50);
            EXPECT_FALSE(lock.owns());
        };
        if (gui) attempt();
        else std::thread(attempt).join();
        // This thread isn't the owner, so try_lock succeeds only if a timed-out lock had wrongly
        // let go of the mutex.
        EXPECT_FALSE(guiMutex.try_lock()) << "still held by the holder";
    }
    release = true;
    holder.join();
}

}  // namespace
