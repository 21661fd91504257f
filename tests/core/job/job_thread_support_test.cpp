// The rules the job's threads share, on their own: when a blocked ring
// asks the user and when it gives up, and the hold that keeps audio and
// video in step.
#include "core/tasks/engine_state.h"
#include "core/job/job_thread_support.h"
#include "core/host/logger.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "tests/core/host_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Blocks a job's threads on purpose and watches, through a recording host, what they ask, log and
// return. The ring tests give WaitRingOrAsk a wait function that sleeps and then reports success
// or failure, so the time-out, the question to the user and the answer all run in real time
// without a working ring. HoldForOtherSide is driven the same way, with two atomics and a
// predicate in place of the other thread. Both read the task's state, so each test sets it before
// the call.
class RingQuestion : public ::testing::Test {
protected:
    void SetUp() override {
        InitEngineState(TheEngineState());
        SetHostCallback(HostRecorder::Callback);
        task.state = TaskState::Encoding;
        job.task = &task;
    }
    void TearDown() override { SetHostCallback(nullptr); }

    // A ring side that never becomes usable, with a short time-out.
    bool WaitOnBlockedRing(RingSide side) {
        return WaitRingOrAsk(
            job, side, 30,
            [](int ms) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                return false;
            },
            nullptr, nullptr);
    }

    HostRecorder host;
    // Declared before job and so destroyed after it: job.task, and a frame ring made with &task,
    // point here.
    Task task;
    TranscodeJob job;
};

// A question is expected only from a side that stands for the whole job. Audio running beside
// video and a task in its test phase return false with no event. The text names the thread at the
// other end of the ring, so a blocked decoder reports encode_thread_block.
TEST_F(RingQuestion, AsksOnlyWhenTheUserCanDecide) {
    struct Case {
        const char* name;
        RingSide side;
        int32_t testPhase;
        bool withVideo;
        size_t questions;
        const char* text;
    } cases[] = {
        {"video decoder asks about its encoder", RingSide::VideoDecode, 0, false, 1, "encode_thread_block"},
        {"video encoder asks about its decoder", RingSide::VideoEncode, 0, false, 1, "decode_thread_block"},
        {"audio-only decoder asks", RingSide::AudioDecode, 0, false, 1, "encode_thread_block"},
        {"audio beside video gives up at once", RingSide::AudioEncode, 0, true, 0, nullptr},
        {"the test phase gives up at once", RingSide::VideoDecode, 1, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Clear();
        task.testPhase = c.testPhase;
        job.videoEnabled = c.withVideo;
        // Set or reset in each case, so a ring from an earlier case can't make a later one look
        // like audio beside video.
        job.frameRing = c.withVideo ? std::make_unique<FrameRing>(&task, 0) : nullptr;
        EXPECT_FALSE(WaitOnBlockedRing(c.side));  // the recorder answers no
        ASSERT_EQ(c.questions, host.Events(HostEvent::AskYesNo).size());
        if (c.text) {
            EXPECT_EQ(c.text, host.Texts(HostEvent::AskYesNo)[0]);
        }
        EXPECT_EQ(TaskState::Encoding, task.state) << "the state before the question comes back";
    }
}

// The pause lasts 200 ms against a time-out of 30, so a wait that counted paused time would have
// asked several times.
TEST_F(RingQuestion, APausedTaskWaitsWithoutAskingAndAStopEndsTheWait) {
    task.state = TaskState::Paused;
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SetTaskState(&task, TaskState::Stopping);
    });
    EXPECT_FALSE(WaitOnBlockedRing(RingSide::VideoEncode));
    stopper.join();
    EXPECT_TRUE(host.Events(HostEvent::AskYesNo).empty());
}

TEST_F(RingQuestion, AYesKeepsWaitingUntilTheRingFrees) {
    host.Answer(HostEvent::AskYesNo, 1);
    int rounds = 0;
    EXPECT_TRUE(WaitRingOrAsk(
        job, RingSide::VideoDecode, 20,
        [&rounds](int ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            // A call with 0 ms fails before ++rounds is reached and so isn't counted. Of the calls
            // that sleep, three fail and the fourth succeeds, which leaves time for the 20 ms to
            // run out first.
            return ms > 0 && ++rounds > 3;
        },
        nullptr, nullptr));
    // Only a lower bound, since the number of questions depends on how long the sleeps really
    // take.
    EXPECT_GE(host.Events(HostEvent::AskYesNo).size(), 1u);
}

TEST(SyncHold, WaitsWhileAheadAndLogsALongWait) {
    InitEngineState(TheEngineState());
    HostRecorder host;
    SetHostCallback(HostRecorder::Callback);
    Task task;
    task.state = TaskState::Encoding;
    std::atomic<bool> syncActive{true}, waiting{false};
    Logger log("AudioEncodeThread");
    // At most timeout / 40 steps of 100 ms: 24 steps for 960 ms.
    HoldForOtherSide(&task, syncActive, waiting, 960, [&waiting] { return waiting.load(); }, log);
    EXPECT_FALSE(waiting);
    ASSERT_EQ(1u, host.Texts(HostEvent::LogLine).size());
    EXPECT_NE(std::string::npos, host.Texts(HostEvent::LogLine)[0].find("Suspended for 2.4 secs to sync"));

    // A short hold is not logged, and a hold ends once the other side stops syncing.
    host.Clear();
    // 400 / 40 allows 10 steps, about one second, which stays below what is logged.
    HoldForOtherSide(&task, syncActive, waiting, 400, [] { return true; }, log);
    syncActive = false;
    // The predicate still says to wait, so syncActive alone must end this hold; otherwise it would
    // run its 24 steps and log a line.
    HoldForOtherSide(&task, syncActive, waiting, 960, [] { return true; }, log);
    EXPECT_TRUE(host.Texts(HostEvent::LogLine).empty());
    SetHostCallback(nullptr);
}

}  // namespace
