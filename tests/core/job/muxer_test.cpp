// The multiplexer base's run of a command, ended when the task is stopped.
#include "core/job/muxer.h"

#include "core/tasks/task_queue.h"
#include "tests/encoders/muxer_fixture.h"

#include <chrono>
#include <thread>

namespace {

TEST_F(MuxerTest, StoppedTaskEndsAHungMuxer) {
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SetTaskState(&task, TaskState::Stopping);
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, RunMuxCommand("sleep 30", &task));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
