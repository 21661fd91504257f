/*
 * Guards one engine-wide mutex with a per-thread flag, so a repeated take by the holder does
 * nothing. Takes are not counted: the first release frees the mutex.
 */
#include "core/job/job_mutex.h"

#include "core/host/engine_host.h"

#include <chrono>

namespace {

thread_local bool holdsJobMutex = false;

}  // namespace

void TakeJobMutex() {
    std::timed_mutex* mutex = GetEngineHost().jobMutex.get();
    if (!mutex || holdsJobMutex) return;
    mutex->lock();
    holdsJobMutex = true;
}

bool TakeJobMutexFor(int milliseconds) {
    std::timed_mutex* mutex = GetEngineHost().jobMutex.get();
    // True here can also mean that the engine has no mutex, so it does not prove HoldsJobMutex().
    if (!mutex || holdsJobMutex) return true;
    holdsJobMutex = mutex->try_lock_for(std::chrono::milliseconds(milliseconds));
    return holdsJobMutex;
}

void ReleaseJobMutex() {
    std::timed_mutex* mutex = GetEngineHost().jobMutex.get();
    if (!mutex || !holdsJobMutex) return;
    holdsJobMutex = false;
    mutex->unlock();
}

bool HoldsJobMutex() { return holdsJobMutex; }
