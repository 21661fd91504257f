// The system-information layer of the web interface: what the processor and
// the main board are, answered from cpuid, /proc/cpuinfo, sysconf and the DMI
// tables (platform/). Loaded on first use; a load that fails is tried again
// at the next use. Bus clocks and the process rule are not told on Linux.
#pragma once

#include "platform/cpu_details.h"
#include "platform/cpu_info.h"

#include <string>

struct SysInfo {
    CpuInfo cpu;
    CpuDetails details;
};

// 0 once the layer is loaded, -1 when the system cannot tell (the status
// stays "not loaded", so the next call tries again).
int LoadSysInfo();
// Loads when needed and copies the figures: 0, or -1 as LoadSysInfo.
int CopySysInfo(SysInfo& out);
// Reads the system files below root from now on ("" the system's own) and
// unloads the layer; for tests that make it fail.
void SetSysInfoRoot(const std::string& root);

// The series the processor belongs to, from its name and code name (the
// first rule that matches); the name itself when none does.
std::string GetCpuCodeName(const std::string& name, const std::string& codeName, bool hyperThreading);
