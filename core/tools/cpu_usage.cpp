#include "core/tools/cpu_usage.h"

#include "platform/process_figures.h"

double CCpuUsage::Advance(int64_t value, int64_t time) {
    if (firstSample_) {
        firstSample_ = false;
        previousValue_ = value;
        previousTime_ = time;
        return 0.0;
    }
    // Readings closer than the clock's step keep the older one, so the next interval is measured whole.
    if (time <= previousTime_) return -1.0;
    double share = static_cast<double>(value - previousValue_) / static_cast<double>(time - previousTime_);
    previousValue_ = value;
    previousTime_ = time;
    return share;
}

float CCpuUsage::GetProcessUsage(pid_t pid) {
    if (pid <= 0) return -1.0f;
    const bool first = firstSample_;
    double share = Advance(ProcessCpuTime(pid), MonotonicHundredNs());
    if (first) return 0.0f;
    return share < 0 ? -1.0f : static_cast<float>(share * 100.0);
}

float CCpuUsage::GetTotalUsage() {
    int64_t idle = 0, total = 0;
    if (ReadSystemCpuTimes(idle, total) != 0) idle = total = 0;
    const bool first = firstSample_;
    // The time base is the machine's own tick count, so the idle share needs no processor count.
    double idleShare = Advance(idle, total);
    if (first) return 0.0f;
    if (idleShare < 0) return -1.0f;
    double usage = (1.0 - idleShare) * 100.0;
    return usage < 0 ? -1.0f : static_cast<float>(usage);
}
