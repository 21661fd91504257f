/*
 * Compares the processor facts from CpuInfo with what the kernel prints in /proc/cpuinfo, so the
 * expected values come from the machine the test runs on. One helper fetches the first line for a
 * key, and another splits the flags line into words for the feature checks.
 */
#include "platform/cpu_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The first "key : value" line of /proc/cpuinfo with that key.
std::string ProcCpuInfo(const std::string& key) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    // The value starts two characters after the colon, past the blank: "cpu family : 6" gives "6".
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0 && line.find(':') != std::string::npos) return line.substr(line.find(':') + 2);
    return "";
}

bool HasFlag(const std::string& flag) {
    std::istringstream flags(" " + ProcCpuInfo("flags"));
    std::string f;
    // Whole words are compared, since a plain text search for "mmx" would also find "mmxext".
    while (flags >> f)
        if (f == flag) return true;
    return false;
}

TEST(CpuInfoTest, AgreesWithTheKernel) {
    CpuInfo cpu;
    ASSERT_EQ(0, cpu.Query());
    EXPECT_EQ(ProcCpuInfo("vendor_id"), cpu.vendor);
    EXPECT_EQ(HasFlag("sse2"), cpu.sse2 != 0);
    EXPECT_EQ(HasFlag("ssse3"), cpu.ssse3 != 0);
    EXPECT_EQ(HasFlag("sse4_2"), cpu.sse42 != 0);
    EXPECT_EQ(HasFlag("mmx"), cpu.mmx != 0);
    EXPECT_EQ(std::to_string(cpu.family), ProcCpuInfo("cpu family"));
    EXPECT_GE(cpu.logicalCount, 1);
    EXPECT_GE(cpu.cores, 1);
    EXPECT_LE(cpu.name.size(), 255u);
    EXPECT_EQ(std::string::npos, cpu.name.find("  "));

    cpu.cores = 99;
    cpu.Query();
    EXPECT_EQ(99, cpu.cores) << "a core count already known is kept";
    // Each run of blanks shrinks to one, also at both ends, so the name is not trimmed.
    EXPECT_EQ(" Intel Core i7 @ 3.0GHz ", ReduceBlankRuns("   Intel  Core   i7 @ 3.0GHz   "));
}

}  // namespace
