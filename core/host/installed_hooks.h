// A record of functions that code above the core installs at start and the
// core calls from any thread: each call takes a copy of the current record.
#pragma once

#include <mutex>

template <typename Hooks>
class InstalledHooks {
public:
    void Set(const Hooks& hooks) {
        std::lock_guard<std::mutex> lock(mutex_);
        hooks_ = hooks;
    }
    Hooks Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return hooks_;
    }

private:
    mutable std::mutex mutex_;
    Hooks hooks_{};
};
