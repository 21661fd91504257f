// How fast a file reads, for choosing where temporary files go.
#pragma once

// Kilobytes per millisecond over the first `kilobytes` of the file (all of it
// when shorter); 0 when it cannot be opened or nothing was read.
float MeasureReadSpeed(const char* path, int kilobytes);
