// Values outside their definition's range, limited on every way in.
#include "core/prefs/prefs.h"

#include "core/host/host_event.h"
#include "kzcommon/value_utils.h"
#include "tests/core/host_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// A value outside its definition's range is stored at the nearer bound, with a
// log line, whichever way it comes in; numbers beyond 64 bits do not wrap.
TEST(PrefRanges, OutOfRangeValuesAreLimitedOnEveryLoadPath) {
    // ValueFile and Preset read a file, Text reads the same XML from memory, and FromText sets a
    // single key without any XML.
    enum Path { ValueFile, Preset, Text, FromText };
    // A text beginning with "~" works on the value already there: 2 plus 99999999999 is limited to
    // 65535, and 2 times 1e30 to 16. "nan" goes to the lower bound. A float limited to zero reads
    // "0", where others show six decimals.
    struct Case {
        Path path;
        const char* key;
        const char* text;
        const char* stored;
        bool logged;
    } cases[] = {
        {ValueFile, "overall.httpd.port", "99999999999", "65535", true},
        {ValueFile, "overall.httpd.port", "8080", "8080", false},
        {Preset, "overall.httpd.port", "-99999999999999999999999", "1", true},
        {Preset, "overall.generic.encodingSpeed", "1e30", "16.000000", true},
        {Text, "overall.httpd.port", "0", "1", true},
        {Text, "overall.generic.encodingSpeed", "-3", "0", true},
        {Text, "overall.generic.encodingSpeed", "nan", "0", true},
        {Text, "overall.httpd.port", "~+99999999999", "65535", true},
        {Text, "overall.generic.encodingSpeed", "~*1e30", "16.000000", true},
        {FromText, "overall.httpd.port", "99999999999", "65535", true},
        {FromText, "overall.generic.ignoredBuild", "99999999999", "2147483647", true},
        {FromText, "videoenc.vfw.handler", "99999999999999999999", "2147483647", true},
        {FromText, "overall.generic.encodingSpeed", "2.5", "2.500000", false},
        {FromText, "audiofilter.volume.gain", "61", "60.000000", true},
    };
    TempDir dir;
    HostRecorder host;
    SetHostCallback(HostRecorder::Callback);
    for (const Case& c : cases) {
        Prefs prefs;
        ASSERT_EQ(0, prefs.LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        // Gives the relative texts a known start. No case expects 2 in the end, so a load that
        // changed nothing would show.
        prefs.SetFromText(c.key, "2");
        // Cleared after the set-up, so that only lines from the load under test are judged.
        host.Clear();
        std::string file = dir.file("values.xml");
        std::string xml = std::string("<VelquarionPrefs><node key=\"") + c.key + "\">" + c.text + "</node></VelquarionPrefs>";
        switch (c.path) {
            case ValueFile:
                ASSERT_TRUE(WriteFile(file, xml));
                // Limiting a value is no failure for a whole file, preset or text: they still
                // return 0.
                EXPECT_EQ(0, prefs.LoadValues(file.c_str(), nullptr));
                break;
            case Preset:
                ASSERT_TRUE(WriteFile(file, xml));
                EXPECT_EQ(0, prefs.LoadPresetFile(file.c_str(), kRevertKeepList, false));
                break;
            case Text:
                EXPECT_EQ(0, prefs.LoadValuesFromMemory(xml.c_str(), xml.size(), nullptr));
                break;
            case FromText:
                // Setting a single key does report it, with false when the value had to be
                // limited.
                EXPECT_EQ(!c.logged, prefs.SetFromText(c.key, c.text)) << "failure is reported";
                break;
        }
        EXPECT_EQ(c.stored, prefs.GetValueString(c.key)) << c.key << " <- " << c.text;
        std::vector<std::string> lines = host.Texts(HostEvent::LogLine);
        // Only the last line is looked at, and it has to name the key followed by a colon.
        bool logged = !lines.empty() && lines.back().find(std::string(c.key) + ": ") != std::string::npos;
        EXPECT_EQ(c.logged, logged) << c.key << " <- " << c.text;
    }
    SetHostCallback(nullptr);
    // A leading space and plus sign are accepted and the "x" ends the number. Twenty nines are
    // more than 64 bits hold, so the largest value comes back.
    EXPECT_EQ(std::numeric_limits<long long>::max(), ParseLeadingInt64Saturated(" +99999999999999999999x"));
    EXPECT_EQ(std::numeric_limits<long long>::min(), ParseLeadingInt64Saturated("-99999999999999999999"));
    // Without digits the second argument is returned.
    EXPECT_EQ(7, ParseLeadingInt64Saturated("none", 7));
}

}  // namespace
