#include "core/host/engine_host.h"
#include "core/engine/machine_id.h"
#include "core/files/path_text.h"
#include "core/prefs/prefs.h"
#include "core/engine/web_urls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathText, Helpers) {
    PathString win("C:\\media\\clip.avi");
    EXPECT_EQ('\\', win.separator());
    EXPECT_EQ("clip.avi", win.GetFileName());
    EXPECT_EQ("C:\\media\\", win.GetDir());
    PathString posix("/home/u/a.b/clip");
    EXPECT_EQ("clip", posix.GetFileName());
    EXPECT_EQ("/home/u/a.b/", posix.GetDir());
    EXPECT_EQ("", PathString("clip.avi").GetDir());
    win.ReplaceRoot("D:\\done");
    EXPECT_EQ("D:\\done\\clip.avi", win.text());
    posix.ReplaceRoot("/srv/out/");
    EXPECT_EQ("/srv/out/clip", posix.text());
    PathString bare("clip.avi");
    bare.ReplaceRoot("/srv");
    EXPECT_EQ("/srv/clip.avi", bare.text());
    // Here '\\' is a character of a name; only a drive or share form makes it a separator.
    PathString slashed("/media/back\\slash.mp4");
    EXPECT_EQ('/', slashed.separator());
    EXPECT_EQ("back\\slash.mp4", slashed.GetFileName());
    slashed.ReplaceRoot("/srv");
    EXPECT_EQ("/srv/back\\slash.mp4", slashed.text());
    EXPECT_EQ('\\', PathSeparator("\\\\server\\share\\x.avi"));
    EXPECT_EQ('/', PathSeparator("back\\slash.mp4"));

    EXPECT_EQ("mkv", GetFileExt("/a/b.c.mkv"));
    EXPECT_EQ("noext", GetFileExt("noext"));
    EXPECT_EQ("noext", RemoveExtension("noext"));
    EXPECT_EQ("/a/b.c", RemoveExtension("/a/b.c.mkv"));
    EXPECT_EQ("media\\x", StripDrive("C:\\media\\x"));
    EXPECT_EQ("/media/x", StripDrive("/media/x"));
    EXPECT_EQ("ab", JoinStrings("a", "b"));
    EXPECT_EQ("first", ReadLine("first\r\nsecond"));
    EXPECT_EQ("only", ReadLine("only"));
}

TEST(WebUrls, KindsOnThePortOfTheMainServer) {
    ThePrefs().Clear();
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
        EXPECT_EQ(c.expected, std::string(buffer, n)) << c.kind;
    }
    SetWebUrlHooks([] { return 7; }, [](bool audio) { return audio ? "Mic|Line" : "Cam"; });
    char buffer[256];
    EXPECT_EQ("http://localhost:8080/wmcfg/", std::string(buffer, GetWebUrl(2, nullptr, buffer, sizeof buffer)));
    EXPECT_EQ("Mic|Line", std::string(buffer, GetWebUrl(8, "", buffer, sizeof buffer)));
    EXPECT_EQ("Cam", std::string(buffer, GetWebUrl(8, nullptr, buffer, sizeof buffer)));
    EXPECT_EQ(4u, GetWebUrl(6, nullptr, buffer, 5)) << "cut to the buffer";
    SetWebUrlHooks(nullptr, nullptr);
    GetEngineHost().httpPort = 0;
    ThePrefs().Clear();
}

}  // namespace

#include "core/prefs/pref_access.h"

namespace {

TEST(PrefAccess, SetPrefDefaultParsesItsTextByTheKeysType) {
    ThePrefs().Clear();
    ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(
                     "<d><node type='node' key='o'><node type='enum' key='e'><enum>a|b|c</enum></node>"
                     "<node type='string' key='s'><value>x</value></node>"
                     "<node type='float' key='f'/></node></d>",
                     0, "VelquarionPrefs"));
    EXPECT_TRUE(SetPrefDefault("o.e", "c"));
    EXPECT_EQ(2, GetPrefInt("o.e")) << "the value followed its default";
    SetPrefString("o.s", "mine");
    EXPECT_TRUE(SetPrefDefault("o.s", "."));
    EXPECT_STREQ("mine", GetPrefString("o.s")) << "a changed value stays";
    RevertPref("o.s");
    EXPECT_STREQ(".", GetPrefString("o.s"));
    EXPECT_TRUE(SetPrefDefault("o.f", "0.25"));
    EXPECT_FLOAT_EQ(0.25f, GetPrefFloat("o.f"));
    EXPECT_FALSE(SetPrefDefault("o.none", "1"));
    ThePrefs().Clear();
}

}  // namespace
