// Figures of processes and of the machine, read from /proc.
#pragma once

#include <sys/types.h>

#include <cstdint>

// Resident memory of a process in bytes; 0 when it cannot be read.
int64_t ProcessResidentBytes(pid_t pid);
// Processor time a process has used (user + system), in 100 ns units; -1 when it cannot be read.
int64_t ProcessCpuTime(pid_t pid);
// Idle and total time of all processors together, in clock ticks (/proc/stat); 0 or -1.
int ReadSystemCpuTimes(int64_t& idle, int64_t& total);
// A monotonic clock in 100 ns units.
int64_t MonotonicHundredNs();
