#include "gui/gui_calls.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A queued send: the sender waits until the GUI thread marks it finished.
struct SendState {
    bool finished = false;
    bool ran = false;
};

struct Pending {
    GuiCall call;
    std::shared_ptr<SendState> send;  // null for a post
};

struct GuiQueue {
    std::mutex mutex;
    // Woken when a call is queued (for GUI-thread waiters) and when a send finishes.
    std::condition_variable changed;
    std::deque<Pending> calls;
    bool open = false;
    std::thread::id guiThread;
    std::atomic<GuiWakeHook> wakeHook{nullptr};
    std::atomic<bool> wakePending{false};
};

GuiQueue& Queue() {
    static GuiQueue queue;
    return queue;
}

// How long a GUI-thread waiter sleeps between looks at its condition when
// nothing is queued; calls wake it at once.
constexpr std::chrono::milliseconds kPumpSlice{10};

void Wake(GuiQueue& q) {
    GuiWakeHook hook = q.wakeHook.load();
    if (hook && !q.wakePending.exchange(true)) hook();
}

void FinishSends(std::deque<Pending>& dropped) {
    for (Pending& p : dropped)
        if (p.send) p.send->finished = true;
}

}  // namespace

void OpenGuiQueue() {
    GuiQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.open = true;
    q.guiThread = std::this_thread::get_id();
}

void CloseGuiQueue() {
    GuiQueue& q = Queue();
    std::deque<Pending> dropped;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.open = false;
        dropped.swap(q.calls);
        FinishSends(dropped);
    }
    q.changed.notify_all();
    // The dropped calls (and what they captured) are released outside the lock.
}

bool IsGuiThread() {
    GuiQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.open && q.guiThread == std::this_thread::get_id();
}

int PostToGui(GuiCall call) {
    GuiQueue& q = Queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!q.open) return -1;
        q.calls.push_back({std::move(call), nullptr});
    }
    q.changed.notify_all();
    Wake(q);
    return 0;
}

int SendToGui(const GuiCall& call) {
    if (IsGuiThread()) {
        call();
        return 0;
    }
    GuiQueue& q = Queue();
    auto state = std::make_shared<SendState>();
    std::unique_lock<std::mutex> lock(q.mutex);
    if (!q.open) return -1;
    // The call is referenced, not copied: the sender's frame outlives it.
    q.calls.push_back({[&call] { call(); }, state});
    lock.unlock();
    q.changed.notify_all();
    Wake(q);
    lock.lock();
    q.changed.wait(lock, [&] { return state->finished; });
    return state->ran ? 0 : -1;
}

int DrainGuiQueue() {
    GuiQueue& q = Queue();
    int count = 0;
    for (;;) {
        Pending next;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (!q.open || q.guiThread != std::this_thread::get_id()) return count;
            // Clear before taking the call, so a post after this point wakes the loop again.
            q.wakePending = false;
            if (q.calls.empty()) return count;
            next = std::move(q.calls.front());
            q.calls.pop_front();
        }
        next.call();
        ++count;
        if (next.send) {
            {
                std::lock_guard<std::mutex> lock(q.mutex);
                next.send->ran = true;
                next.send->finished = true;
            }
            q.changed.notify_all();
        }
    }
}

void SetGuiWakeHook(GuiWakeHook hook) {
    GuiQueue& q = Queue();
    q.wakePending = false;
    q.wakeHook = hook;
}

bool WaitPumping(const std::function<bool()>& done, int timeoutMs) {
    GuiQueue& q = Queue();
    const bool gui = IsGuiThread();
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (gui) DrainGuiQueue();
        if (done()) return true;
        auto slice = kPumpSlice;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            slice = std::min(slice, left);
        }
        std::unique_lock<std::mutex> lock(q.mutex);
        q.changed.wait_for(lock, slice, [&] { return gui && !q.calls.empty(); });
    }
}

PumpingLock::PumpingLock(std::recursive_timed_mutex& mutex, int timeoutMs) : mutex_(mutex) {
    if (!IsGuiThread()) {
        if (timeoutMs < 0) {
            mutex_.lock();
            owns_ = true;
        } else {
            owns_ = mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs));
        }
        return;
    }
    WaitPumping([this] { return owns_ = mutex_.try_lock_for(std::chrono::milliseconds(1)); }, timeoutMs);
}

PumpingLock::~PumpingLock() { unlock(); }

void PumpingLock::unlock() {
    if (owns_) mutex_.unlock();
    owns_ = false;
}
