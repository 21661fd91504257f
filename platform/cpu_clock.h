// The processor clock, measured as the advance of the time-stamp counter per
// millisecond of the monotonic clock.
#pragma once

#include <cstdint>

// The clock in MHz between this call and the previous one. A fresh call
// (nonzero), the first call, or one that finds the counter behind the kept
// one takes a new baseline and measures over 100 ms; so does a call in the
// same millisecond as the previous one. Safe from several threads.
uint64_t MeasureCpuClock(int fresh);

// Takes a new baseline for the next plain call without measuring (no wait),
// for a caller that only wants later calls to measure from now.
void ResetCpuClockBaseline();
