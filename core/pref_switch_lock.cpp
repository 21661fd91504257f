/*
 * Provides one recursive timed mutex for the program, created on first use.
 */
#include "core/pref_switch_lock.h"

std::recursive_timed_mutex& PrefSwitchMutex() {
    static std::recursive_timed_mutex mutex;
    return mutex;
}
