/*
 * Lets a job run sleep until its workers return, using one mutex and condition variable for the
 * workers of all jobs, so each wake-up makes every waiter test its own condition again.
 */
#include "core/threads/job_worker.h"

#include "core/tools/encoder.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct WorkerEnds {
    std::mutex mutex;
    std::condition_variable ended;
};

WorkerEnds& Ends() {
    static WorkerEnds ends;
    return ends;
}

}  // namespace

bool WaitForWorkers(const std::function<bool()>& done, int milliseconds) {
    WorkerEnds& ends = Ends();
    std::unique_lock<std::mutex> lock(ends.mutex);
    // done() runs with the mutex held, so it must not call NotifyWorkerEnded, which takes the same
    // mutex.
    return ends.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
}

void NotifyWorkerEnded() {
    WorkerEnds& ends = Ends();
    // Taken once the flag is set, so a waiter between its look and its wait cannot miss the wake-up.
    { std::lock_guard<std::mutex> lock(ends.mutex); }
    ends.ended.notify_all();
}

bool JobWorker::WaitEnded(int milliseconds) const {
    return !Exists() || WaitForWorkers([this] { return Ended(); }, milliseconds);
}

void KillChild(CEncoder* tool) {
    if (tool && tool->process) tool->process->Kill();
}

void SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
