// The priority class that child processes get, from "overall.generic.priority".
#pragma once

#include <sys/types.h>

#include <cstdint>

// A PriorityClass (core/tools/child_process.h); the automatic setting keeps small
// machines responsive by lowering the tools on two processors or fewer.
uint32_t GetProcessPriorityClass();

// Sets a worker thread (kernel thread id) to the thread priority of the
// preference: 0 leaves it alone, 1 lowest, 2 below normal, 3 normal, 4 above
// normal, anything else below normal. 0, or -errno when the system refused
// (raising above normal needs privilege).
int SetThreadPriorityFromPrefs(pid_t thread);
