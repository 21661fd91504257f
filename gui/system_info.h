// The system information the console shows under the version text.
#pragma once

#include <string>

struct CpuInfo;

// The processor's name and clock, counts, caches and instruction sets, then the GPU when one was found.
std::string FormatSystemInfo(const CpuInfo& cpu, const std::string& gpuText);
// Writes it for the host's processor to the console error stream.
void PrintSystemInfo();
