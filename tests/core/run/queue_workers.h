// Runs the queue on two workers the way the shell's run control starts them:
// the second 100 ms after the first, both counted as the run's workers.
#pragma once

#include "core/host/engine_host.h"
#include "core/run/queue_loop.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <thread>

// What each worker's RunQueue answered.
inline std::array<int32_t, 2> RunTwoWorkers() {
    GetEngineHost().parallelWorkers = 2;
    std::array<int32_t, 2> results{};
    std::thread first([&] { results[0] = RunQueue(0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread second([&] { results[1] = RunQueue(1); });
    first.join();
    second.join();
    return results;
}
