// What the processor offers: signature, instruction-set flags, counts, caches
// and names, read from cpuid, /proc/cpuinfo and sysconf.
#pragma once

#include <cstdint>
#include <string>

struct CpuInfo {
    int32_t family = 0;
    int32_t model = 0;
    int32_t stepping = 0;
    // Instruction-set flags, nonzero when present.
    int32_t mmx = 0;
    int32_t mmx2 = 0;
    int32_t amd3dnow = 0;
    int32_t amd3dnowEx = 0;
    int32_t sse = 0;
    int32_t sse2 = 0;
    int32_t sse3 = 0;
    int32_t ssse3 = 0;
    int32_t sse4 = 0;  // AMD's SSE4a
    int32_t sse41 = 0;
    int32_t sse42 = 0;
    int32_t logicalCount = 0;  // at least 1
    int32_t cores = 0;         // filled only while 0
    int32_t clockMHz = 0;      // set by the core from MeasureCpuClock
    // Cache sizes in KB.
    int32_t l1Cache = 0;
    int32_t l2Cache = 0;
    int32_t l3Cache = 0;
    std::string vendor;
    std::string name;  // at most 255 characters, blank runs reduced to one blank

    // 0 when filled; -1 when the processor cannot be asked.
    int Query();
};

// The registers of one cpuid leaf; zeroes when the leaf is beyond what the processor answers.
struct CpuidRegs {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};
CpuidRegs Cpuid(unsigned leaf);
// A cache size of sysconf (_SC_LEVEL1_DCACHE_SIZE ...) in KB; 0 when the system does not tell.
int32_t CacheKB(int sysconfName);

// The text with every run of blanks reduced to one blank.
std::string ReduceBlankRuns(const std::string& text);
