// A worker thread of a job pass, started into one of the job's thread slots,
// and whether its routine has returned: the runs look at that flag where a
// zero-time wait on a thread handle would tell. No thread is ever killed: a
// run frees one that hangs by ending the child process it waits on, then joins it.
#pragma once

#include "core/tools/process_priority.h"

#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

class CEncoder;
struct TranscodeJob;

// The job runs' rhythm: how often they look at their workers, and how long
// an encode thread gets to end once its encoders were finished (at the end
// of its stream, or without it).
constexpr int kJobPollMs = 500;
constexpr int kWorkerFinishWaitMs = 3000;
constexpr int kWorkerShortWaitMs = 500;

void SleepMs(int milliseconds);

// Waits until done() holds or the time passes; done() is looked at again
// whenever the routine of a worker (of any job) returns. done()'s last value.
bool WaitForWorkers(const std::function<bool()>& done, int milliseconds);
// Wakes the waits of WaitForWorkers: a worker's routine has returned.
void NotifyWorkerEnded();

// Ends a tool's child process, which frees a worker blocked on its pipes; nothing without one.
void KillChild(CEncoder* tool);

class JobWorker {
public:
    explicit JobWorker(std::thread& slot) : slot_(slot) {}
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;
    ~JobWorker() { Close(); }

    // Runs routine(job) on a new thread, with the thread priority of the
    // preferences when prioritised. When the system gives no thread, the
    // worker counts as one whose routine returned at once, so the run sees
    // its pass fail instead of the exception ending the program.
    template <class Routine>
    void Start(Routine routine, TranscodeJob* job, bool prioritised) {
        Close();
        ended_ = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::atomic<bool>> ended = ended_;
        try {
            slot_ = std::thread([routine, job, prioritised, ended] {
                if (prioritised) SetThreadPriorityFromPrefs(static_cast<pid_t>(gettid()));
                routine(job);
                ended->store(true, std::memory_order_release);
                NotifyWorkerEnded();
            });
        } catch (const std::system_error&) {
            refused_ = true;
            ended_->store(true, std::memory_order_release);
            NotifyWorkerEnded();
        }
    }
    // A thread was started (or refused) and not yet closed.
    bool Exists() const { return slot_.joinable() || refused_; }
    bool Ended() const { return Exists() && ended_->load(std::memory_order_acquire); }
    // Waits up to that long for the routine to return; true when it has or no thread exists.
    bool WaitEnded(int milliseconds) const;
    // Joins the thread; call it once the routine has returned or its child is gone.
    void Close() {
        if (slot_.joinable()) slot_.join();
        refused_ = false;
    }

private:
    std::thread& slot_;
    std::shared_ptr<std::atomic<bool>> ended_;
    bool refused_ = false;  // the last Start got no thread
};
