// Calls to the GUI thread. Only the GUI thread touches windows: every other
// thread hands it work here, either posted (queued, the poster goes on) or
// sent (the sender waits until the call has run). Calls run in the order they
// were queued. A send from the GUI thread itself runs at once.
//
// Every wait on the GUI thread must keep this queue moving, or a worker that
// sends while the GUI thread waits for that worker deadlocks both: GUI-thread
// code waits with WaitPumping or PumpingLock, never with a bare wait.
#pragma once

#include <functional>
#include <mutex>

using GuiCall = std::function<void()>;

// The calling thread becomes the GUI thread and the queue opens.
void OpenGuiQueue();
// The queue closes: calls still queued are dropped, waiting senders return -1,
// later posts and sends are refused. Called by the GUI thread before it stops.
void CloseGuiQueue();
bool IsGuiThread();

// 0 when queued; -1 when the queue is closed.
int PostToGui(GuiCall call);
// 0 when the call has run (on the GUI thread); -1 when the queue is closed
// before it could run.
int SendToGui(const GuiCall& call);
// Runs the queued calls on the GUI thread (nothing elsewhere); the number run.
int DrainGuiQueue();

// How the toolkit's event loop learns that calls are queued: called (from any
// thread) when a call is queued while no earlier wake-up is still pending.
using GuiWakeHook = void (*)();
void SetGuiWakeHook(GuiWakeHook hook);

// Waits until done() answers true or timeoutMs passes (negative: no limit);
// on the GUI thread the queue is drained meanwhile. True when done.
bool WaitPumping(const std::function<bool()>& done, int timeoutMs);

// A bounded lock of a mutex that the GUI thread shares with workers: on the GUI
// thread the queue is drained while it waits. The guard releases the mutex only
// when it took it, so code that goes on after a timed-out wait never releases a
// mutex it does not hold.
class PumpingLock {
public:
    PumpingLock(std::recursive_timed_mutex& mutex, int timeoutMs);
    ~PumpingLock();
    PumpingLock(const PumpingLock&) = delete;
    PumpingLock& operator=(const PumpingLock&) = delete;

    bool owns() const { return owns_; }
    void unlock();

private:
    std::recursive_timed_mutex& mutex_;
    bool owns_ = false;
};
