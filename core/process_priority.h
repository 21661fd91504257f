// The priority class that child processes get, from "overall.generic.priority".
#pragma once

#include <cstdint>

// A PriorityClass (core/child_process.h); the automatic setting keeps small
// machines responsive by lowering the tools on two processors or fewer.
uint32_t GetProcessPriorityClass();
