// An event that wakes one waiter and resets itself, for the rings' handover.
// A signal given while nobody waits is kept for the next wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class AutoResetEvent {
public:
    void Set();
    // True when the event was signalled within the time (its signal is then used up).
    bool Wait(int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    bool set_ = false;
};

// Waits until ready() holds, woken by the event and looking again at least
// every sliceMs; asks ready() once more when the time is up.
template <typename Ready>
bool WaitUntilReady(AutoResetEvent& event, int timeoutMs, int sliceMs, Ready ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready()) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return ready();
        event.Wait(static_cast<int>(left.count() < sliceMs ? left.count() : sliceMs));
    }
    return true;
}
