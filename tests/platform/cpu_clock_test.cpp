#include "platform/cpu_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(CpuClockTest, MeasuresOverTheIntervalSinceTheLastCall) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    EXPECT_GT(MeasureCpuClock(1), 0u);  // a reset measures over a 100 ms sleep of its own
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(MeasureCpuClock(0), 0u);  // since the last call
}

}  // namespace
