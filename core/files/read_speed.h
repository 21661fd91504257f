// How fast a file reads, for choosing where temporary files go and for the
// web interface's read benchmark.
#pragma once

// Kilobytes per millisecond over the first `kilobytes` of the file (all of it
// when shorter or for a negative count), reading for at most kReadSpeedLimitMs;
// 0 when it is no regular file, cannot be opened or nothing was read.
float MeasureReadSpeed(const char* path, int kilobytes);

constexpr int kReadSpeedLimitMs = 10000;
