// Milliseconds of the monotonic clock: for bounded waits and intervals, which
// a change of the wall clock must not stretch or cut short.
#pragma once

#include <cstdint>

int64_t NowMs();
