#include "platform/process_figures.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

std::string ReadSmallFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "re")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace

int64_t ProcessResidentBytes(pid_t pid) {
    std::string text = ReadSmallFile("/proc/" + std::to_string(pid) + "/statm");
    long long size = 0, resident = 0;
    if (std::sscanf(text.c_str(), "%lld %lld", &size, &resident) != 2) return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

int64_t ProcessCpuTime(pid_t pid) {
    std::string text = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may hold blanks and parentheses; the fields follow the last ')'.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    unsigned long long utime = 0, stime = 0;
    // After ')': state, ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt, majflt, cmajflt, utime, stime.
    if (std::sscanf(text.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) != 2)
        return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks <= 0) return -1;
    return static_cast<int64_t>((utime + stime) * (10000000ULL / static_cast<unsigned long long>(ticks)));
}

int ReadSystemCpuTimes(int64_t& idle, int64_t& total) {
    std::string text = ReadSmallFile("/proc/stat");
    unsigned long long v[8] = {};
    // cpu  user nice system idle iowait irq softirq steal (guest time is already in user and nice)
    if (std::sscanf(text.c_str(), "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7]) < 4)
        return -1;
    idle = static_cast<int64_t>(v[3] + v[4]);
    total = 0;
    for (unsigned long long x : v) total += static_cast<int64_t>(x);
    return 0;
}

int64_t MonotonicHundredNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}
