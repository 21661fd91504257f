/*
 * Measures processor load of child processes and of the whole machine with CCpuUsage. A meter
 * compares two of its own readings, so the first returns 0 and only a later one gives a load for
 * the time between. A result of -1 stands for no figure, as for an ended process.
 */
#include "core/tools/cpu_usage.h"

#include "core/tools/child_process.h"
#include "tests/core/tools/child_helper_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(CpuUsage, ProcessLoadInPercentOfOneProcessor) {
    CChildProcess busy(0), idle(0);
    ASSERT_TRUE(busy.Run(HelperCommand("spin 5000").c_str()));
    ASSERT_TRUE(idle.Run(HelperCommand("sleep 5000").c_str()));
    // Each child has its own meter, since the earlier reading is kept in the meter.
    CCpuUsage busyMeter, idleMeter;
    EXPECT_EQ(0.0f, busyMeter.GetProcessUsage(busy.GetProcessId())) << "the first reading";
    EXPECT_EQ(0.0f, idleMeter.GetProcessUsage(idle.GetProcessId()));
    // Both children run for 5000 ms, so they are still alive at the second reading.
    Pause(500);
    float busyLoad = busyMeter.GetProcessUsage(busy.GetProcessId());
    float idleLoad = idleMeter.GetProcessUsage(idle.GetProcessId());
    // A loaded machine gives the spinning child less than a whole processor.
    EXPECT_GT(busyLoad, idleLoad + 1.0f);
    EXPECT_LT(busyLoad, 110.0f) << "one busy thread is at most about 100";
    EXPECT_GE(idleLoad, 0.0f);
    EXPECT_LT(idleLoad, 10.0f);

    busy.Kill();
    EXPECT_EQ(-1.0f, busyMeter.GetProcessUsage(busy.GetProcessId())) << "an ended process";
    CCpuUsage none;
    EXPECT_EQ(-1.0f, none.GetProcessUsage(0));
}

TEST(CpuUsage, MachineLoadInPercentOfAllProcessors) {
    CCpuUsage meter;
    EXPECT_EQ(0.0f, meter.GetTotalUsage());
    Pause(200);
    float load = meter.GetTotalUsage();
    EXPECT_GE(load, 0.0f);
    EXPECT_LE(load, 100.0f);
    // Two readings within one clock tick of /proc/stat: no figure rather than a division by zero.
    float quick = meter.GetTotalUsage();
    // Either outcome is right, depending on whether the clock ticked between the readings.
    EXPECT_TRUE(quick == -1.0f || (quick >= 0.0f && quick <= 100.0f)) << quick;
}

}  // namespace
