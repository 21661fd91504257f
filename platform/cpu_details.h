// What the system tells of the processor and the main board beyond CpuInfo:
// the cpuid signature and identifiers, the first processor's entry of
// /proc/cpuinfo (its flags and clocks), the nominal clock of cpufreq and the
// board names of the DMI tables.
#pragma once

#include <cstdint>
#include <set>
#include <string>

struct CpuDetails {
    uint32_t signature = 0;         // cpuid leaf 1, eax
    int32_t brandIndex = 0;         // cpuid leaf 1, ebx bits 0-7
    int32_t apicId = -1;            // initial APIC id, ebx bits 24-31
    int32_t logicalPerPackage = 0;  // ebx bits 16-23
    int32_t microcode = 0;          // /proc/cpuinfo "microcode"; 0 when not told
    int32_t packages = 0;           // distinct "physical id"s, at least 1
    std::string modelName;          // "model name"
    int32_t currentMHz = 0;         // "cpu MHz"
    int32_t nominalMHz = 0;         // cpufreq's base (else highest) frequency, else the brand's "@ x GHz"
    int32_t l1InstructionKB = 0;
    int32_t l1DataKB = 0;
    std::set<std::string> flags;  // the "flags" words
    std::string boardVendor, boardName, boardVersion;

    bool HasFlag(const char* flag) const { return flags.count(flag) != 0; }
};

// Fills the record, every system file read below root ("" for the system's
// own files). -1 when the processor list cannot be read or lists no processor.
int ReadCpuDetails(CpuDetails& details, const std::string& root);
