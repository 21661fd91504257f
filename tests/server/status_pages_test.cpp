// kz/stats and the sensors while nothing runs, the read benchmark on good and
// bad files, the Windows Media codec list through stand-in tools, and the
// element names made from the media-information tool's field names.
#include "tests/server/web_fixture.h"

#include "core/host/engine_host.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"
#include "server/report_handlers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

namespace {

// The tests put known values into the shared run statistics or the preferences, fetch a page and
// compare its text. The statistics belong to the process and not to a test, so the class resets
// them on both sides of each one. The codec list runs whatever program the preference defined here
// names, which lets the test swap in small shell scripts. The element names are checked without a
// server.
constexpr const char* kWmDefinitions = R"(<d><node type="node" key="videoenc">
<node type="node" key="wm"><node type="file" key="path"><value>wmenc</value></node></node></node></d>)";

class StatusPagesTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        // Reset after the base class is set up, so each test starts from zeros whatever ran before
        // it in the process.
        GetEngineHost().stats = RunStats();
    }
    void TearDown() override {
        GetEngineHost().stats = RunStats();
        WebTest::TearDown();
    }
};

TEST_F(StatusPagesTest, IdleStatsHaveNoTaskBlocks) {
    RunStats& stats = GetEngineHost().stats;
    stats.beat = 7;
    // The times are in milliseconds and come out as seconds with one decimal: 1500 becomes 1.5 and
    // 4000 becomes 4.0.
    stats.taskElapsed = 1500;
    stats.totalElapsed = 4000;
    stats.durationCount = 10000;
    // Printed as a signed 32-bit number it would come out as -1294967296.
    stats.encodedKB = 3000000000u;  // beyond a signed 32-bit number
    stats.outputFiles = 2;
    // The sum is shared out over the output files, so 5.0 over 2 gives the 2.50 expected for both
    // speed and fps.
    stats.summedSpeed = 5.0f;
    RawReply reply = Get("/kz/stats?xsl=s.xsl");
    ASSERT_EQ(200, reply.status);
    EXPECT_EQ("text/xml", reply.Header("Content-Type"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\n"
              "<stats><beat>7</beat>\n<state>0</state>\n<percent>0</percent>\n<remainTime>0</remainTime>\n"
              "<elapsedTime>1.5</elapsedTime>\n<totalElapsedTime>4.0</totalElapsedTime>\n"
              "<durationCount>10.0</durationCount>\n<decodedMB>0</decodedMB>\n<encodedKB>3000000000</encodedKB>\n"
              "<speed>2.50</speed>\n<fps>2.50</fps>\n<errorFiles>0</errorFiles>\n<outputFiles>2</outputFiles>\n"
              "<processedFiles>0</processedFiles>\n<skippedFiles>0</skippedFiles>\n<throughput>0</throughput>\n"
              "</stats>",
              reply.body);
    // However long the stylesheet's name (here beyond what a request line may
    // carry, so the handler is called directly), the document is whole.
    DirectRequest longName("?xsl=" + std::string(3000, 'a') + ".xsl");
    ASSERT_EQ(kReplyHeap | kReplyBuffer, longName.Run(HandleStats));
    // A size above 3000 shows that the long name went in uncut; the parse below shows that the
    // rest still follows it.
    ASSERT_GT(longName.param.size, 3000);
    CXML xml;
    ASSERT_EQ(0, xml.Read(longName.Text().c_str())) << longName.Text();
    EXPECT_STREQ("7", xml.goRoot().child_value("beat"));
}

TEST_F(StatusPagesTest, SensorsAnswerTwoDecimalsEach) {
    RawReply two = Get("/sensors/143,2002");
    ASSERT_EQ(200, two.status);
    EXPECT_EQ("text/plain", two.Header("Content-Type"));
    // Each answer ends with a space, the last one too, so the first space closes the first number
    // and the point must stand three characters before it.
    const size_t first = two.body.find(' ');
    ASSERT_NE(std::string::npos, first) << two.body;
    EXPECT_EQ('.', two.body[first - 3]);
    EXPECT_EQ(' ', two.body.back());
    EXPECT_GT(ParseLeadingDouble(two.body.substr(first + 1)), 0.0) << "the clock";
    // An unknown or malformed number still takes its place in the reply as 0.00, so answers can be
    // matched to the request by position. The hexadecimal prefix is not accepted, although 143
    // alone is a sensor. An empty list gives an empty body.
    const std::pair<const char*, const char*> cases[] = {
        {"/sensors/1234", "0.00 "},       {"/sensors/zz,10c", "0.00 0.00 "}, {"/sensors/0x143", "0.00 "},
        {"/sensors/1001,-1", "0.00 0.00 "}, {"/sensors/", ""},
    };
    for (const auto& [request, answer] : cases) EXPECT_EQ(answer, Get(request).body) << request;
}

TEST_F(StatusPagesTest, ReadBenchmarkTakesRegularFilesOnly) {
    WriteFile(dir.file("data.bin"), std::string(4 << 20, 'x'));
    // Opening a pipe for reading waits until somebody writes, and /dev/zero never ends, so a
    // handler that just opened and read its file would hang on either of them.
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    RawReply file = Get("/kz/benchmark/fileread?file=" + dir.file("data.bin"));
    ASSERT_EQ(200, file.status);
    EXPECT_EQ("text/plain", file.Header("Content-Type"));
    ASSERT_EQ(0u, file.body.find("Speed: ")) << file.body;
    // "Speed: " is seven characters long, so the number starts at index 7.
    EXPECT_GT(ParseLeadingDouble(file.body.substr(7)), 0.0);
    EXPECT_EQ(" MB/s", file.body.substr(file.body.size() - 5));
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& bad : {fifo, std::string("/dev/zero"), dir.path(), dir.file("missing")})
        EXPECT_EQ("Speed: 0.000000 MB/s", Get("/kz/benchmark/fileread?file=" + bad).body) << bad;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "nothing waited";
    EXPECT_EQ("No file specified", Get("/kz/benchmark/fileread").body);
}

TEST_F(StatusPagesTest, WmCodecsFromFakeToolsWithinTheirLimit) {
    ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(kWmDefinitions, 0, "VelquarionPrefs"));
    // The spaces in the name show that the path reaches the system as one argument and is not
    // split.
    const std::string fake = dir.file("fake wm tool");
    WriteFile(fake, "#!/bin/sh\necho '<codecs><codec>WMV9</codec></codecs>'\n");
    // The script needs the execute bit, or it could not be started at all.
    chmod(fake.c_str(), 0755);
    ASSERT_TRUE(ThePrefs().SetFromText("videoenc.wm.path", fake.c_str()));
    RawReply codecs = Get("/kz/wmcodecs.xml?xsl=wm.xsl");
    ASSERT_EQ(200, codecs.status);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"wm.xsl\"?>\n"
              "<codecs><codec>WMV9</codec></codecs>\n",
              codecs.body);

    const std::string silent = dir.file("fake silent tool");
    // The tool succeeds but prints nothing: its exit code alone does not make a list.
    WriteFile(silent, "#!/bin/sh\nexit 0\n");
    chmod(silent.c_str(), 0755);
    ASSERT_TRUE(ThePrefs().SetFromText("videoenc.wm.path", silent.c_str()));
    EXPECT_EQ(404, Get("/kz/wmcodecs.xml").status);
    ASSERT_TRUE(ThePrefs().SetFromText("videoenc.wm.path", dir.file("missing").c_str()));
    EXPECT_EQ(404, Get("/kz/wmcodecs.xml").status);

    // A tool that never ends is ended at the limit, and what it printed is no list.
    const std::string hung = dir.file("fake hung tool");
    // The exec turns the shell itself into sleep, so ending the tool leaves no child behind that
    // still holds the output open. The tag printed before gives the server partial output that it
    // must drop.
    WriteFile(hung, "#!/bin/sh\necho '<codecs>'\nexec sleep 60\n");
    chmod(hung.c_str(), 0755);
    ASSERT_TRUE(ThePrefs().SetFromText("videoenc.wm.path", hung.c_str()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(404, Get("/kz/wmcodecs.xml").status);
    // Half of the script's 60 seconds, so passing means that the tool was ended and not waited
    // for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(MediaInfoNames, AreAlwaysXmlNames) {
    // Round brackets vanish, other characters that a name can't hold become '_', and a name that
    // would start with a digit or '-' or be empty gets a '_' in front. "100% done" thus gives '_',
    // "100", '_' for the percent sign, '_' for the space and "done". In UTF-8 "É" is two bytes,
    // and each of them becomes its own '_'.
    const std::pair<const char*, const char*> cases[] = {
        {"Bit rate (max)", "Bit_rate_max"}, {"Format/Info", "Format_Info"}, {"Channel(s)", "Channels"},
        {"Bits/(Pixel*Frame)", "Bits_Pixel_Frame"}, {"Writing library", "Writing_library"},
        {"100% done", "_100__done"}, {"user@host", "user_host"}, {"-x", "_-x"}, {"", "_"}, {"Été", "__t__"},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(name, MediaInfoElementName(text)) << text;
}

}  // namespace
