/*
 * Turns the processor data, which the caller supplies, and the graphics text into one block of
 * lines, and writes that block for the host's own processor to stderr.
 */
#include "gui/system_info.h"

#include "core/host/engine_host.h"
#include "gui/startup_state.h"
#include "gui/startup_thread.h"

#include <cstdio>

namespace {

// Each call yields at most 511 characters; a longer line is cut without notice.
std::string Printed(const char* format, auto... values) {
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

}  // namespace

std::string FormatSystemInfo(const CpuInfo& cpu, const std::string& gpuText) {
    std::string text = Printed("\n\n%s (%dMhz)\n", cpu.name.c_str(), cpu.clockMHz);
    text += Printed("CPU Number: %d  CPU Cores: %d\n", cpu.logicalCount, cpu.cores);
    // The L1 size decides for the whole line: at zero or less, L2 and L3 are left out too.
    if (cpu.l1Cache > 0) text += Printed("CPU Cache: L1 %dKB L2 %dKB L3 %dKB\n", cpu.l1Cache, cpu.l2Cache, cpu.l3Cache);
    text += "CPU SIMD:";
    const std::pair<int32_t, const char*> extensions[] = {
        {cpu.mmx, " MMX"},   {cpu.mmx2, " MMX2"}, {cpu.amd3dnow, " 3DNow"}, {cpu.amd3dnowEx, " 3DNowExt"},
        {cpu.sse, " SSE"},   {cpu.sse2, " SSE2"}, {cpu.sse3, " SSE3"},      {cpu.ssse3, " SSSE3"},
        {cpu.sse4, " SSE4"}, {cpu.sse41, " SSE4.1"}, {cpu.sse42, " SSE4.2"},
    };
    for (const auto& [present, name] : extensions)
        if (present) text += name;
    text += "\n";
    if (!gpuText.empty()) text += "GPU: " + gpuText + "\n";
    return text;
}

void PrintSystemInfo() {
    // An empty text is how the formatter learns that it must leave out the GPU line.
    const GpuReport& gpu = DetectedGpu();
    std::fputs(FormatSystemInfo(AppHost().cpu, gpu.present ? gpu.text : "").c_str(), stderr);
}
