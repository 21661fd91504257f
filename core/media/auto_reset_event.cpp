/*
 * Keeps the signal as a flag under a mutex, so several Set calls before a wait count as one.
 */
#include "core/media/auto_reset_event.h"

#include <chrono>

void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    signalled_.notify_one();
}

bool AutoResetEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate keeps spurious wake-ups from ending the wait early.
    if (!signalled_.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0), [this] { return set_; }))
        return false;
    set_ = false;
    return true;
}
