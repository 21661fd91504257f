#include "platform/cpu_clock.h"

#include <pthread.h>
#include <sched.h>
#include <x86intrin.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

struct ClockPair {
    int64_t ms = 0;
    uint64_t ticks = 0;
};

int64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Both clocks read back to back at the highest priority the process may take,
// so that no other thread runs between the two reads. Without the right to
// raise it, the thread reads at its own priority.
ClockPair ReadClocks() {
    int policy = 0;
    sched_param old{};
    pthread_getschedparam(pthread_self(), &policy, &old);
    sched_param top{};
    top.sched_priority = sched_get_priority_max(SCHED_FIFO);
    bool raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &top) == 0;
    ClockPair now{MonotonicMs(), __rdtsc()};
    if (raised) pthread_setschedparam(pthread_self(), policy, &old);
    return now;
}

std::mutex g_mutex;
ClockPair g_baseline;

}  // namespace

void ResetCpuClockBaseline() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_baseline = ReadClocks();
}

uint64_t MeasureCpuClock(int fresh) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ClockPair now = ReadClocks();
    bool usable = !fresh && g_baseline.ms != 0 && now.ticks >= g_baseline.ticks;
    if (!usable) g_baseline = now;
    if (!usable || now.ms <= g_baseline.ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        now = ReadClocks();
    }
    uint64_t mhz = (now.ticks - g_baseline.ticks) / static_cast<uint64_t>(now.ms - g_baseline.ms) / 1000;
    g_baseline = now;
    return mhz;
}
