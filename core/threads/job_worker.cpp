#include "core/threads/job_worker.h"

#include "core/tools/encoder.h"

#include <chrono>

bool JobWorker::WaitEnded(int milliseconds) const {
    if (!Exists()) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!Ended()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void KillChild(CEncoder* tool) {
    if (tool && tool->process) tool->process->Kill();
}

void SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
