// Scheduling of another process as a whole: Linux keeps nice values and
// affinity per thread, so each call covers every thread the process has.
#pragma once

#include <sys/types.h>

#include <cstdint>

// 0 when every thread of the process got the nice value, else -errno
// (raising priority needs privilege and is refused without it).
int SetProcessNice(pid_t pid, int nice);
// The processors of the mask (bit n = processor n); 0 or -errno.
int SetProcessAffinity(pid_t pid, uint64_t mask);
// One thread (a kernel thread id) only; 0 or -errno.
int SetThreadNice(pid_t tid, int nice);
