/*
 * Asks the processor through cpuid, the system through sysconf and /proc/cpuinfo, and fills
 * CpuInfo from the answers. Query first checks that leaf 1 exists and returns before changing any
 * member if it does not. Cpuid gives zeroes for an unsupported leaf, so flags taken from it read
 * as absent without further checks.
 */
#include "platform/cpu_info.h"

#include <cpuid.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <utility>

namespace {

int32_t Bit(unsigned word, int bit) { return (word >> bit) & 1u; }

// Distinct (physical id, core id) pairs of /proc/cpuinfo; 0 when it lists none.
int32_t CountCores() {
    std::ifstream in("/proc/cpuinfo");
    // Threads of one core share the same pair and count once. The physical id is remembered from
    // its own line, so it has to come before the core id in each block.
    std::set<std::pair<std::string, std::string>> cores;
    std::string line, physical;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        if (line.rfind("physical id", 0) == 0)
            physical = value;
        else if (line.rfind("core id", 0) == 0)
            cores.emplace(physical, value);
    }
    return static_cast<int32_t>(cores.size());
}

std::string BrandString() {
    if (Cpuid(0x80000000).eax < 0x80000004) return std::string();
    // Three leaves of 16 bytes each, and one byte that stays zero to end the text.
    char brand[49] = {};
    for (unsigned i = 0; i < 3; ++i) {
        CpuidRegs r = Cpuid(0x80000002 + i);
        // Copies the registers as text, which relies on CpuidRegs holding eax, ebx, ecx and edx in
        // this order.
        std::memcpy(brand + i * 16, &r, 16);
    }
    return brand;
}

}  // namespace

CpuidRegs Cpuid(unsigned leaf) {
    CpuidRegs r;
    if (!__get_cpuid(leaf, &r.eax, &r.ebx, &r.ecx, &r.edx)) r = CpuidRegs{};
    return r;
}

int32_t CacheKB(int sysconfName) {
    // sysconf gives -1 or 0 for a size it does not know; both become 0 KB.
    long bytes = sysconf(sysconfName);
    return bytes > 0 ? static_cast<int32_t>(bytes / 1024) : 0;
}

std::string ReduceBlankRuns(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

int CpuInfo::Query() {
    CpuidRegs leaf0 = Cpuid(0);
    if (leaf0.eax < 1) return -1;
    char vendorText[13] = {};
    // The vendor text is spread over the registers in the order ebx, edx, ecx.
    std::memcpy(vendorText, &leaf0.ebx, 4);
    std::memcpy(vendorText + 4, &leaf0.edx, 4);
    std::memcpy(vendorText + 8, &leaf0.ecx, 4);
    vendor = vendorText;

    CpuidRegs leaf1 = Cpuid(1);
    int32_t baseFamily = (leaf1.eax >> 8) & 0xF;
    int32_t baseModel = (leaf1.eax >> 4) & 0xF;
    // The extended fields count only for certain base families. Signature 0x906EA gives family 6,
    // model 0x9E (158) and stepping 10; 0xA20F10 gives family 0xF + 0xA = 25 and model 0x21 (33).
    family = baseFamily == 0xF ? baseFamily + ((leaf1.eax >> 20) & 0xFF) : baseFamily;
    model = baseFamily == 0x6 || baseFamily == 0xF ? baseModel + (((leaf1.eax >> 16) & 0xF) << 4) : baseModel;
    stepping = leaf1.eax & 0xF;

    CpuidRegs ext = Cpuid(0x80000001);
    mmx = Bit(leaf1.edx, 23);
    sse = Bit(leaf1.edx, 25);
    sse2 = Bit(leaf1.edx, 26);
    sse3 = Bit(leaf1.ecx, 0);
    ssse3 = Bit(leaf1.ecx, 9);
    sse41 = Bit(leaf1.ecx, 19);
    sse42 = Bit(leaf1.ecx, 20);
    // The MMX extensions came with SSE, and on AMD processors also on their own.
    mmx2 = sse | Bit(ext.edx, 22);
    amd3dnow = Bit(ext.edx, 31);
    amd3dnowEx = Bit(ext.edx, 30);
    sse4 = Bit(ext.ecx, 6);

    long online = sysconf(_SC_NPROCESSORS_ONLN);
    logicalCount = online > 1 ? static_cast<int32_t>(online) : 1;
    // A count already present is kept, so a repeated Query does not parse the list again.
    if (cores == 0) {
        cores = CountCores();
        if (cores == 0) cores = logicalCount;
    }
    l1Cache = CacheKB(_SC_LEVEL1_DCACHE_SIZE);
    if (l1Cache < 1) l1Cache = CacheKB(_SC_LEVEL1_ICACHE_SIZE);
    l2Cache = CacheKB(_SC_LEVEL2_CACHE_SIZE);
    l3Cache = CacheKB(_SC_LEVEL3_CACHE_SIZE);
    name = ReduceBlankRuns(BrandString()).substr(0, 255);
    return 0;
}
