// kz/sys.xml against the kernel's own processor list, its failure, the
// script page's cache, kz/appinfo.xml and the series names.
#include "tests/server/web_fixture.h"

#include "core/host/engine_host.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"
#include "kzcommon/file_utils.h"
#include "server/sys_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compares the system pages with what the kernel reports in /proc/cpuinfo on the machine running
// the test, so no processor data is fixed here. Replies come from the real server of WebTest, are
// parsed as XML and then checked by element. SetSysInfoRoot redirects where the system data is
// read from, which lets a test provoke the failure and then the recovery. The last test needs no
// server: it feeds names straight into the series rules.
std::string ProcCpuInfo(const std::string& key) {
    std::ifstream in("/proc/cpuinfo");
    // The first matching line wins, so on a machine with several processors the first one's block
    // is used. The value is taken from two characters past the colon, which skips the space after
    // it.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0 && line.find(':') != std::string::npos) return line.substr(line.find(':') + 2);
    return "";
}

// Compares whole words, since a plain search for "sse" would also hit "sse2" or "ssse3".
bool KernelHasFlag(const std::string& flag) {
    std::istringstream words(ProcCpuInfo("flags"));
    for (std::string word; words >> word;)
        if (word == flag) return true;
    return false;
}

std::vector<std::string> ChildNames(XmlNode node) {
    std::vector<std::string> names;
    for (XmlNode child = node.first_child(); child; child = child.next_sibling()) names.emplace_back(child.name());
    return names;
}

class SysPagesTest : public WebTest {
protected:
    // The root outlives the fixture, so it is reset here even when a test stops early at a failed
    // ASSERT.
    void TearDown() override {
        SetSysInfoRoot("");
        WebTest::TearDown();
    }
};

TEST_F(SysPagesTest, SysXmlAgreesWithTheKernelInItsOrder) {
    // The parameter decodes to a"b?><x>.xsl. Unescaped, its quote would end the href and its ?>
    // the whole processing instruction.
    RawReply reply = Get("/kz/sys.xml?xsl=a%22b%3F%3E%3Cx%3E.xsl");
    ASSERT_EQ(200, reply.status);
    EXPECT_EQ("text/xml", reply.Header("Content-Type"));
    CXML xml;
    ASSERT_EQ(0, xml.Read(reply.body.c_str())) << reply.body;
    EXPECT_NE(std::string::npos, reply.body.find("href=\"a&quot;b?&gt;&lt;x&gt;.xsl\"")) << reply.body;
    XmlNode cpu = xml.goRoot().child("CPU");
    EXPECT_EQ(ProcCpuInfo("vendor_id"), cpu.child_value("Vendor"));
    EXPECT_EQ(ProcCpuInfo("cpu family"), cpu.child_value("Family"));
    // The tab keeps the key from also matching the "model name" line, as keys are compared by
    // prefix.
    EXPECT_EQ(ProcCpuInfo("model\t"), cpu.child_value("Model"));
    EXPECT_EQ(ProcCpuInfo("stepping"), cpu.child_value("Stepping"));
    XmlNode features = cpu.child("Features");
    // A feature is told by the presence of its element, so both directions are checked: listed
    // when the kernel has the flag, absent when it has not.
    for (const auto& [flag, element] : {std::pair{"sse2", "SSE2"}, {"ssse3", "SSSE3"}, {"sse4_2", "SSE4.2"}})
        EXPECT_EQ(KernelHasFlag(flag), bool(features.child(element))) << element;
    // The clock can change between two readings, so only its being a positive number is checked.
    EXPECT_GT(ParseLeadingInt(cpu.child("Clocks").child_value("Clock")), 0);

    // The Part's order, of the elements this system can tell.
    const std::vector<std::string> order = {"Vendor", "Name", "Series", "NameString", "Version", "Family", "Model",
                                            "Stepping", "MicroCode", "Number", "Cores", "Clocks", "OriginalClocks",
                                            "Overclock", "Cache", "BrandID", "APIC", "HT", "Features"};
    // Walks both lists forward only, so elements may be missing but not swapped. After Family at
    // 5, a later Vendor would run the index to 19, the end of the list, and fail. A repeated name
    // passes, because the index stays on a match.
    size_t at = 0;
    for (const std::string& name : ChildNames(cpu)) {
        while (at < order.size() && order[at] != name) ++at;
        EXPECT_LT(at, order.size()) << name << " out of order";
    }
    // The top level is compared exactly: nothing may be missing or added there.
    EXPECT_EQ((std::vector<std::string>{"CPU", "MainBoard", "VideoCaptureDevices", "AudioCaptureDevices"}),
              ChildNames(xml.goRoot()));
}

TEST_F(SysPagesTest, WithoutTheLayerSysXmlIsNotFoundAndAppInfoStillAnswers) {
    SetSysInfoRoot(dir.file("no-system"));
    EXPECT_EQ(404, Get("/kz/sys.xml").status);
    // A value set here and expected in the page, to show that the count is read from the host when
    // the page is asked for.
    GetEngineHost().audioEncoderCount = 23;
    RawReply info = Get("/kz/appinfo.xml?xsl=app.xsl");
    ASSERT_EQ(200, info.status);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"app.xsl\"?>\n"
              "<Root><VideoSources>10</VideoSources>\n<AudioSources>14</AudioSources>\n"
              "<VideoEncoders>17</VideoEncoders>\n<AudioEncoders>23</AudioEncoders>\n</Root>",
              info.body);
    // The next request tries again.
    SetSysInfoRoot("");
    EXPECT_EQ(200, Get("/kz/sys.xml").status);
}

TEST_F(SysPagesTest, SysInfoXmlServesTheScriptsFirstReport) {
    const std::string tools = GetAppPath() + "tools";
    std::filesystem::create_directories(tools);
    // Overwriting lets the test run again where an earlier run left its copy.
    std::filesystem::copy_file(VELQ_SOURCE_DIR "/tools/sysinfo", tools + "/sysinfo",
                               std::filesystem::copy_options::overwrite_existing);
    RawReply first = Get("/kz/sysinfo.xml?xsl=first%22.xsl");
    ASSERT_EQ(200, first.status);
    CXML xml;
    ASSERT_EQ(0, xml.Read(first.body.c_str())) << first.body;
    EXPECT_STREQ("SystemReport", xml.goRoot().name());
    EXPECT_NE(std::string::npos, first.body.find("href=\"first&quot;.xsl\""));
    EXPECT_EQ(ProcCpuInfo("model name"), xml.goRoot().child("Processor").child_value("Model"));
    // The whole first document is kept, stylesheet line included, so a later request gets
    // first".xsl back whatever it asks for.
    EXPECT_EQ(first.body, Get("/kz/sysinfo.xml?xsl=second.xsl").body);
    EXPECT_EQ(first.body, Get("/kz/sysinfo.xml").body);
}

TEST(CpuSeries, FirstMatchingRuleWins) {
    struct Case {
        const char* name;
        const char* codeName;
        bool hyperThreading;
        const char* series;
    };
    // The order of the rules shows where two could match: "Intel Core 2 Quad Xeon" is a Quad and
    // not a Xeon. Silverthorne gives Atom only when the name does not already say Xeon, while "P4"
    // is recognised by its code name alone. Hyper-threading adds HT to the Pentium 4.
    const Case cases[] = {
        {"Intel Core 2 Duo CPU E8400", "", false, "Intel Core 2 Duo"},
        {"Intel Core 2 Quad Xeon", "", false, "Intel Core 2 Quad"},
        {"Intel Pentium 4", "Northwood", true, "Intel Pentium 4 HT"},
        {"Intel Pentium 4", "Cedar Mill", false, "Intel Pentium 4"},
        {"P4", "Prescott XE", false, "Intel Pentium 4 XE"},
        {"Intel Pentium M", "Dothan", false, "Intel Pentium M"},
        {"Intel Xeon E5", "Silverthorne", false, "Intel Xeon"},
        {"Intel Atom N270", "Silverthorne", false, "Intel Atom"},
        {"AMD EPYC", "", false, "AMD EPYC"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.series, GetCpuCodeName(c.name, c.codeName, c.hyperThreading)) << c.name;
}

}  // namespace
