#include "platform/start_lock.h"

std::mutex& ProcessStartLock() {
    static std::mutex lock;
    return lock;
}
