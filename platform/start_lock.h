// The process-wide lock that child starts and changes of the current folder
// share: a child inherits the current folder at its start, so no start may
// happen while another thread has moved it.
#pragma once

#include <mutex>

std::mutex& ProcessStartLock();
