/*
 * Provides one process-wide recursive lock and a per-thread flag that makes repeated begins or
 * ends of a start hold harmless.
 */
#include "core/prefs/pref_switch_lock.h"

std::recursive_timed_mutex& PrefSwitchMutex() {
    static std::recursive_timed_mutex mutex;
    return mutex;
}

namespace {
thread_local bool startHeld = false;
}  // namespace

void BeginTaskStartHold() {
    if (startHeld) return;
    PrefSwitchMutex().lock();
    startHeld = true;
}

void EndTaskStartHold() {
    if (!startHeld) return;
    startHeld = false;
    PrefSwitchMutex().unlock();
}
