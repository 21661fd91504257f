/*
 * Fills one CpuDetails record from several sources in turn: the processor list, cpuid, cpufreq,
 * sysconf and the DMI files. Only the processor list is required; any other source that gives
 * nothing leaves an empty text, a zero or the field's default. The text files are read below root,
 * while the cpuid and cache values come from the running machine whatever root is.
 */
#include "platform/cpu_details.h"

#include "platform/cpu_info.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// A file that is missing or cannot be read gives an empty text, which WholeNumber turns into 0.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// Reading stops at the first character that is no digit. Text without leading digits, a minus sign
// included, or a number beyond 32 bits gives 0.
int32_t WholeNumber(const std::string& text, int base = 10) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars does not accept the 0x prefix itself.
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) begin += 2;
    uint32_t value = 0;
    std::from_chars(begin, end, value, base);
    return static_cast<int32_t>(value);
}

// "2.40GHz" after the last '@' of a brand string, in MHz; 0 without one.
int32_t BrandClockMHz(const std::string& name) {
    size_t at = name.rfind('@');
    if (at == std::string::npos) return 0;
    size_t start = name.find_first_not_of(' ', at + 1);
    if (start == std::string::npos) return 0;
    double ghz = 0.0;
    auto result = std::from_chars(name.data() + start, name.data() + name.size(), ghz);
    // The number may end the string, where the terminating zero still bounds this view.
    if (result.ec != std::errc() || std::string_view(result.ptr).rfind("GHz", 0) != 0) return 0;
    // Adding 0.5 rounds to the nearest MHz, so 2.40 gives 2400 even if the product falls just
    // below it.
    return static_cast<int32_t>(ghz * 1000.0 + 0.5);
}

void ReadCpuid(CpuDetails& d) {
    // Without leaf 1 the fields keep their defaults, so apicId stays -1.
    if (Cpuid(0).eax < 1) return;
    const CpuidRegs leaf1 = Cpuid(1);
    d.signature = leaf1.eax;
    d.brandIndex = static_cast<int32_t>(leaf1.ebx & 0xFF);
    d.logicalPerPackage = static_cast<int32_t>((leaf1.ebx >> 16) & 0xFF);
    d.apicId = static_cast<int32_t>(leaf1.ebx >> 24);
}

// The first processor's block of /proc/cpuinfo and the packages of all; false when none is listed.
bool ReadProcCpuinfo(CpuDetails& d, const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::set<std::string> packages;
    std::string line;
    int processors = 0;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        std::string value = line.substr(colon + 1);
        // For a value of blanks only the search gives npos, and the whole text is erased.
        value.erase(0, value.find_first_not_of(' '));
        if (key == "processor") ++processors;
        if (key == "physical id") packages.insert(value);
        // Package ids are gathered from every block, the other fields from the first block alone.
        if (processors != 1) continue;
        if (key == "model name") d.modelName = value;
        else if (key == "cpu MHz") d.currentMHz = static_cast<int32_t>(WholeNumber(value.substr(0, value.find('.'))));
        else if (key == "microcode") d.microcode = WholeNumber(value, 16);
        else if (key == "flags") {
            std::istringstream words(value);
            for (std::string word; words >> word;) d.flags.insert(word);
        }
    }
    d.packages = packages.empty() ? 1 : static_cast<int32_t>(packages.size());
    return processors > 0;
}

}  // namespace

int ReadCpuDetails(CpuDetails& d, const std::string& root) {
    // Clearing the record first keeps flags and names of an earlier call from surviving, also when
    // this call fails.
    d = CpuDetails{};
    if (!ReadProcCpuinfo(d, root + "/proc/cpuinfo")) return -1;
    ReadCpuid(d);
    const std::string cpufreq = root + "/sys/devices/system/cpu/cpu0/cpufreq/";
    int32_t kHz = WholeNumber(FirstLine(cpufreq + "base_frequency"));
    if (kHz <= 0) kHz = WholeNumber(FirstLine(cpufreq + "cpuinfo_max_freq"));
    // The brand fallback needs modelName, so the processor list must be read before this. A
    // frequency of 2400000 kHz gives 2400.
    d.nominalMHz = kHz > 0 ? kHz / 1000 : BrandClockMHz(d.modelName);
    d.l1InstructionKB = CacheKB(_SC_LEVEL1_ICACHE_SIZE);
    d.l1DataKB = CacheKB(_SC_LEVEL1_DCACHE_SIZE);
    const std::string dmi = root + "/sys/class/dmi/id/";
    d.boardVendor = FirstLine(dmi + "board_vendor");
    d.boardName = FirstLine(dmi + "board_name");
    d.boardVersion = FirstLine(dmi + "board_version");
    return 0;
}
