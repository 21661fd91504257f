/*
 * Keeps one mutex, created on first use, and holds it around setenv and unsetenv; it is not
 * recursive, so callers must not already hold it.
 */
#include "platform/start_lock.h"

#include <stdlib.h>

std::mutex& ProcessStartLock() {
    static std::mutex lock;
    return lock;
}

int SetEnvironmentValue(const char* name, const char* value) {
    std::lock_guard<std::mutex> lock(ProcessStartLock());
    return setenv(name, value, 1);
}

int UnsetEnvironmentValue(const char* name) {
    std::lock_guard<std::mutex> lock(ProcessStartLock());
    return unsetenv(name);
}
