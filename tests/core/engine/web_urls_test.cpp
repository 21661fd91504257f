/*
 * Checks the text GetWebUrl writes into a caller's buffer for a numeric kind and an optional
 * argument. The result depends on three pieces of shared state: the preferences, the port in the
 * engine host, and the two hooks. The table runs with preferences and port only, then the hooks
 * are installed and the affected kinds are asked again. All three are reset at the end so that
 * later tests start without them.
 */
#include "core/engine/web_urls.h"
#include "core/engine/machine_id.h"
#include "core/host/engine_host.h"
#include "core/prefs/prefs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WebUrls, KindsOnThePortOfTheMainServer) {
    ThePrefs().Clear();
    // Encoder 16 is what kind 2 falls back on without an argument: it leads to the audioenc.flac
    // page, the same one that the argument "16" gives further down.
    ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(
                     "<d><node type='node' key='overall'><node type='node' key='audio'>"
                     "<node type='int' key='source'><value>7</value></node>"
                     "<node type='int' key='encoder'><value>16</value></node></node></node></d>",
                     0, "VelquarionPrefs"));
    GetEngineHost().httpPort = 8080;
    struct Case {
        int kind;
        const char* argument;
        std::string expected;
    } cases[] = {
        {0, nullptr, "http://localhost:8080/prefs/"},
        {0, "overall.video", "http://localhost:8080/prefs/?path=overall.video"},
        {1, nullptr, "http://localhost:8080/prefs/?path=audiosrc.lame"},
        {2, nullptr, "http://localhost:8080/prefs/?path=audioenc.flac"},
        {2, "5", "http://localhost:8080/prefs/?path=audioenc.qtaac"},  // that type's page, not the job's
        {2, "24", "http://localhost:8080/prefs/?path=audioenc.cli"},
        {2, "25", "http://localhost:8080/"},  // "None" has no settings
        {3, nullptr, "http://localhost:8080/prefs/plugin.htm?type=dsp"},
        {4, "1", "http://localhost:8080/prefs/?path=muxer.matroska"},
        {4, "7", "http://localhost:8080/prefs/"},
        {5, "kz/stats.xml", "http://localhost:8080/kz/stats.xml"},
        {6, nullptr, "http://localhost:8080"},
        {7, nullptr, "http://localhost:8080/extensions/extensions.xml?xsl=_include/launcher.xsl"},
        {7, "game1", "http://localhost:8080/extensions/_include/loader.html?id=game1"},
        {9, nullptr, std::to_string(GetMachineId())},
        {12, nullptr, ""},
    };
    for (const Case& c : cases) {
        char buffer[256];
        size_t n = GetWebUrl(c.kind, c.argument, buffer, sizeof buffer);
        // The string is built from the returned length, so the check covers the count as well as
        // the characters.
        EXPECT_EQ(c.expected, std::string(buffer, n)) << c.kind;
    }
    // The 7 from the first hook now decides kind 2 without an argument, in place of the stored 16.
    // The flag of the second hook follows the argument of kind 8: an empty string asks for audio,
    // null for video.
    SetWebUrlHooks([] { return 7; }, [](bool audio) { return audio ? "Mic|Line" : "Cam"; });
    char buffer[256];
    EXPECT_EQ("http://localhost:8080/wmcfg/", std::string(buffer, GetWebUrl(2, nullptr, buffer, sizeof buffer)));
    EXPECT_EQ("http://localhost:8080/prefs/?path=audioenc.flac", std::string(buffer, GetWebUrl(2, "16", buffer, sizeof buffer)))
        << "a type given wins over the job's";
    EXPECT_EQ("Mic|Line", std::string(buffer, GetWebUrl(8, "", buffer, sizeof buffer)));
    EXPECT_EQ("Cam", std::string(buffer, GetWebUrl(8, nullptr, buffer, sizeof buffer)));
    // The whole text has 21 characters; of a 5-byte buffer 4 are used, which leaves one byte for
    // the terminator.
    EXPECT_EQ(4u, GetWebUrl(6, nullptr, buffer, 5)) << "cut to the buffer";
    SetWebUrlHooks(nullptr, nullptr);
    GetEngineHost().httpPort = 0;
    ThePrefs().Clear();
}

}  // namespace
