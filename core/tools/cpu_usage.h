// Processor load between two readings: of one process, in percent of one
// processor (a process busy on four processors reads about 400), or of the
// whole machine in percent of all processors. The first reading of a meter
// gives 0; a negative value means no figure (the process has gone, or no
// time passed between readings).
#pragma once

#include <sys/types.h>

#include <cstdint>

class CCpuUsage {
public:
    CCpuUsage() = default;
    virtual ~CCpuUsage() = default;

    float GetProcessUsage(pid_t pid);
    float GetTotalUsage();

private:
    // Stores the reading and gives how much value grew per unit of time since the
    // last one; -1 when no time passed (the older reading is then kept).
    double Advance(int64_t value, int64_t time);

    bool firstSample_ = true;
    int64_t previousValue_ = 0;
    int64_t previousTime_ = 0;
};
