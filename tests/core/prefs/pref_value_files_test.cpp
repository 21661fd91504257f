#include "core/prefs/prefs.h"

#include "core/files/file_types.h"
#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "tests/core/host_recorder.h"
#include "tests/core/prefs/pref_fixture.h"
#include "kzcommon/value_utils.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

class PrefFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, prefs.LoadDefinitionsFromMemory(kPrefFixture, 0, "VelquarionPrefs")); }
    int Apply(const std::string& xml, const char* start = nullptr) {
        return prefs.LoadValuesFromMemory(xml.c_str(), xml.size(), start);
    }
    Prefs prefs;
    TempDir dir;
};

TEST_F(PrefFilesTest, NestedAndDottedValueFiles) {
    ASSERT_EQ(0, Apply(R"(<prefs>
        <node key="overall.video"><node key="encoder">ffmpeg</node><node key="bitrate" value="640"/></node>
        <node key="overall.task.title">Caf&#233;</node>
        <node key="audioenc"><node key="lame"><node key="mode">2</node></node></node>
        <node key="no.such"><node key="bitrate">1</node></node>
        <node key="overall.video.fps"><value>25</value><value>30</value></node>
    </prefs>)"));
    EXPECT_EQ(2, prefs.GetInt("overall.video.encoder"));
    EXPECT_EQ(640, prefs.GetInt("overall.video.bitrate"));
    EXPECT_STREQ("Caf\xC3\xA9", prefs.GetString("overall.task.title"));
    EXPECT_EQ(2, prefs.GetInt("audioenc.lame.mode"));
    EXPECT_FLOAT_EQ(30.0f, prefs.GetFloat("overall.video.fps")) << "value children apply in order";

    // An empty element returns its key to the default.
    ASSERT_EQ(0, Apply(R"(<p><node key="overall.video.bitrate"/><node key="overall.task.title"></node></p>)"));
    EXPECT_EQ(1000, prefs.GetInt("overall.video.bitrate"));
    EXPECT_STREQ("untitled", prefs.GetString("overall.task.title"));

    // A start path chooses the subtree; a missing one fails.
    ASSERT_EQ(0, Apply(R"(<dropbox><presets><common><node key="overall.video.bitrate">77</node></common></presets></dropbox>)",
                       "/dropbox/presets/common"));
    EXPECT_EQ(77, prefs.GetInt("overall.video.bitrate"));
    EXPECT_EQ(-1, Apply("<a/>", "/a/b"));
    EXPECT_EQ(-1, Apply("<a><b></a>"));
}

TEST_F(PrefFilesTest, RelativeValues) {
    struct Case {
        const char* key;
        const char* start;
        const char* relative;
        const char* expected;
    } cases[] = {
        {"overall.video.bitrate", "5", "~+2", "7"},       {"overall.video.fps", "2.0", "~-1.5", "0.500000"},
        {"overall.video.zero", "-3", "~*2", "-6"},        {"overall.video.bitrate", "7", "~*0.5", "3"},
        {"overall.task.title", "a", "~+x", "ax"},         {"overall.task.preset", "a", "~+x", "a"},
        {"overall.video.encoder", "1", "~+1", "FFmpeg"},  {"overall.video.bitrate", "5", "~/2", "5"},
        {"overall.video.fps", "2.0", "~*3", "6.000000"},  {"overall.video.enabled", "true", "~-1", "true"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(prefs.SetFromText(c.key, c.start));
        ASSERT_EQ(0, Apply(std::string("<p><node key=\"") + c.key + "\">" + c.relative + "</node></p>"));
        EXPECT_EQ(c.expected, prefs.GetValueString(c.key)) << c.key << " " << c.start << " " << c.relative;
    }
}

TEST_F(PrefFilesTest, SaveClearLoadRoundTrip) {
    prefs.SetInt("overall.video.encoder", 1);
    prefs.SetFloat("overall.video.fps", 0.5f);
    prefs.SetString("overall.task.title", "two words & <more>");
    prefs.SetInt("overall.task.cookie", 99);       // nosave
    prefs.SetString("overall.task.destdir", "/out/");
    prefs.SetString("overall.task.tempdir", "");   // cleared: must stay cleared
    prefs.SetInt("overall.video.bitrate", 1000);   // back at its default
    std::string path = dir.file("prefs.xml");
    ASSERT_EQ(0, prefs.Save(path.c_str()));
    std::string saved = ReadFile(path);
    EXPECT_NE(std::string::npos, saved.find("<VelquarionPrefs>"));
    EXPECT_NE(std::string::npos, saved.find("<node key=\"overall.video.encoder\">Xvid</node>"));
    EXPECT_NE(std::string::npos, saved.find("<node key=\"overall.video.fps\">0.500000</node>"));
    EXPECT_EQ(std::string::npos, saved.find("cookie"));
    EXPECT_EQ(std::string::npos, saved.find("bitrate"));

    Prefs fresh;
    ASSERT_EQ(0, fresh.LoadDefinitionsFromMemory(kPrefFixture, 0, "VelquarionPrefs"));
    ASSERT_EQ(0, fresh.LoadValues(path.c_str(), nullptr));
    for (const char* key : {"overall.video.encoder", "overall.video.fps", "overall.task.title", "overall.task.destdir",
                            "overall.task.tempdir", "overall.video.bitrate"})
        EXPECT_EQ(prefs.GetValueString(key), fresh.GetValueString(key)) << key;
    EXPECT_EQ(7, fresh.GetInt("overall.task.cookie"));
    EXPECT_STREQ("", fresh.GetString("overall.task.tempdir"));
}

// A damaged prefs.xml applies the values read to their end, is kept beside
// itself and is reported once; a save afterwards keeps those values.
TEST_F(PrefFilesTest, DamagedFileKeepsReadableValuesAndACopy) {
    prefs.SetInt("overall.video.encoder", 1);
    prefs.SetInt("overall.video.bitrate", 1234);
    prefs.SetString("overall.task.title", "kept title");
    prefs.SetString("audioenc.lame.extra", "last words");
    std::string wholePath = dir.file("whole.xml");
    ASSERT_EQ(0, prefs.Save(wholePath.c_str()));
    const std::string whole = ReadFile(wholePath);
    const size_t title = whole.find("kept title");
    ASSERT_NE(std::string::npos, title);
    std::string scrambled = whole;
    for (size_t i = title; i < scrambled.size(); ++i) scrambled[i] = static_cast<char>((i * 131 + 7) % 256);
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<const char*, const char*>> values;
    } cases[] = {
        {"cut in the last value", whole.substr(0, whole.find("last") + 4),
         {{"overall.video.encoder", "Xvid"}, {"overall.task.title", "kept title"}, {"audioenc.lame.extra", ""}}},
        {"cut in a number", whole.substr(0, whole.find("1234") + 2),
         {{"overall.video.encoder", "Xvid"}, {"overall.video.bitrate", "1000"}, {"overall.task.title", "untitled"}}},
        {"random bytes from a value on", scrambled,
         {{"overall.video.bitrate", "1234"}, {"overall.task.title", "untitled"}}},
        {"empty", "", {{"overall.video.encoder", "FFmpeg"}, {"overall.video.bitrate", "1000"}}},
    };
    HostRecorder host;
    SetHostCallback(HostRecorder::Callback);
    ASSERT_EQ(0, CoreStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzcore", 0));
    for (const Case& c : cases) {
        std::string path = dir.file(std::string(c.name) + ".xml");
        ASSERT_TRUE(WriteFile(path, c.text));
        host.Clear();
        Prefs loaded;
        ASSERT_EQ(0, loaded.LoadDefinitionsFromMemory(kPrefFixture, 0, "VelquarionPrefs"));
        EXPECT_EQ(-1, loaded.LoadValues(path.c_str(), nullptr)) << c.name;
        for (const auto& [key, value] : c.values) EXPECT_EQ(value, loaded.GetValueString(key)) << c.name << " " << key;
        EXPECT_EQ(c.text, ReadFile(path + ".bad")) << c.name;
        EXPECT_EQ(std::vector<std::string>{path + " is damaged. What could be read from it is kept; the damaged file "
                                                  "is saved as " + path + ".bad."},
                  host.Texts(HostEvent::ErrorMessage))
            << c.name;

        ASSERT_EQ(0, loaded.Save(path.c_str()));
        host.Clear();
        Prefs reloaded;
        ASSERT_EQ(0, reloaded.LoadDefinitionsFromMemory(kPrefFixture, 0, "VelquarionPrefs"));
        EXPECT_EQ(0, reloaded.LoadValues(path.c_str(), nullptr)) << c.name;
        for (const auto& [key, value] : c.values) EXPECT_EQ(value, reloaded.GetValueString(key)) << c.name << " " << key;
        EXPECT_EQ(c.text, ReadFile(path + ".bad")) << c.name;
        EXPECT_TRUE(host.Events(HostEvent::ErrorMessage).empty()) << c.name;
    }
    CoreStrings().Destroy();
    SetHostCallback(nullptr);
}

// A value outside its definition's range is stored at the nearer bound, with a
// log line, whichever way it comes in; numbers beyond 64 bits do not wrap.
TEST(PrefRanges, OutOfRangeValuesAreLimitedOnEveryLoadPath) {
    enum Path { ValueFile, Preset, Text, FromText };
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
        prefs.SetFromText(c.key, "2");
        host.Clear();
        std::string file = dir.file("values.xml");
        std::string xml = std::string("<VelquarionPrefs><node key=\"") + c.key + "\">" + c.text + "</node></VelquarionPrefs>";
        switch (c.path) {
            case ValueFile:
                ASSERT_TRUE(WriteFile(file, xml));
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
                EXPECT_EQ(!c.logged, prefs.SetFromText(c.key, c.text)) << "failure is reported";
                break;
        }
        EXPECT_EQ(c.stored, prefs.GetValueString(c.key)) << c.key << " <- " << c.text;
        std::vector<std::string> lines = host.Texts(HostEvent::LogLine);
        bool logged = !lines.empty() && lines.back().find(std::string(c.key) + ": ") != std::string::npos;
        EXPECT_EQ(c.logged, logged) << c.key << " <- " << c.text;
    }
    SetHostCallback(nullptr);
    EXPECT_EQ(std::numeric_limits<long long>::max(), ParseLeadingInt64Saturated(" +99999999999999999999x"));
    EXPECT_EQ(std::numeric_limits<long long>::min(), ParseLeadingInt64Saturated("-99999999999999999999"));
    EXPECT_EQ(7, ParseLeadingInt64Saturated("none", 7));
}

TEST_F(PrefFilesTest, FailedSaveReportsFailureAndKeepsTheOldFile) {
    std::string path = dir.file("prefs.xml");
    ASSERT_EQ(0, prefs.Save(path.c_str()));
    std::string before = ReadFile(path);
    EXPECT_NE(0, prefs.Save((dir.file("missing") + "/prefs.xml").c_str()));
    EXPECT_NE(0, prefs.Save(dir.path().c_str())) << "a folder cannot be replaced by a file";
    EXPECT_EQ(before, ReadFile(path));
}

TEST_F(PrefFilesTest, DumpMasksDepthAndAncestors) {
    prefs.SetInt("overall.video.bitrate", 128);
    std::string out;
    struct Case {
        const char* key;
        bool brief;
        int depth;
        unsigned mask;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {"overall.video", false, -1, 0,
         {"<node type=\"node\" text=\"General\" key=\"overall\">", "<node key=\"video\">", "<node key=\"bitrate\" />"},
         {"encoder", "type=\"int\""}},
        {"overall.video", false, -1, 2 | 4 | 16 | 64,
         {"<node key=\"bitrate\" type=\"int\" text=\"Bitrate\" min=\"1\" max=\"50000\">", "<value>128</value>"},
         {"encoder"}},
        {"overall.video.encoder", false, -1, 1 | 8, {"<enum>x264</enum>", "<enum>FFmpeg</enum>"}, {"bitrate"}},
        {"overall.video", true, -1, 0, {"<node key=\"bitrate\">128</node>"}, {"encoder", "key=\"video\""}},
        {"overall", true, -1, 0, {"<node key=\"video.bitrate\">128</node>"}, {"cookie"}},
        {"overall", true, -1, 1, {"<node key=\"task.cookie\">7</node>", "<node key=\"video.encoder\">FFmpeg</node>"}, {"value=\"\""}},
        {"overall", false, 1, 1, {"<node key=\"overall\""}, {"key=\"video\""}},
        {"overall", false, 2, 1, {"<node key=\"video\""}, {"bitrate"}},
        {"overall.nothing.here", false, -1, 1, {"key=\"overall\""}, {"video", "nothing"}},
        {nullptr, true, -1, 0, {"<node key=\"overall.video.bitrate\">128</node>"}, {}},
    };
    for (const Case& c : cases) {
        size_t n = prefs.DumpXml(out, c.key, c.brief, nullptr, c.depth, c.mask);
        EXPECT_EQ(out.size(), n);
        for (const char* p : c.present)
            EXPECT_NE(std::string::npos, out.find(p)) << (c.key ? c.key : "(root)") << " mask " << c.mask << "\n" << out;
        for (const char* a : c.absent)
            EXPECT_EQ(std::string::npos, out.find(a)) << (c.key ? c.key : "(root)") << " mask " << c.mask << "\n" << out;
    }
    prefs.DumpXml(out, nullptr, false, "prefs.xsl", -1, 0);
    EXPECT_NE(std::string::npos, out.find("<?xml-stylesheet type=\"text/xsl\" href=\"prefs.xsl\"?>"));
    EXPECT_NE(std::string::npos, out.find("<VelquarionPrefs>"));
}

TEST_F(PrefFilesTest, PresetsKeepListAndRevert) {
    std::string preset = dir.file("preset.xml");
    WriteFile(preset, R"(<p><node key="overall.video.bitrate">500</node><node key="overall.ui.mode">3</node>
        <node key="overall.task.destdir">/preset/</node></p>)");
    const char* keep[] = {"overall.ui.mode", "no.such.key", "overall.video.fps", nullptr};
    prefs.SetInt("overall.ui.mode", 2);
    prefs.SetFloat("overall.video.fps", 12.5f);
    EXPECT_EQ(0, prefs.LoadPresetFile(preset.c_str(), keep, true)) << "a missing keep key is skipped";
    EXPECT_EQ(500, prefs.GetInt("overall.video.bitrate"));
    EXPECT_EQ(2, prefs.GetInt("overall.ui.mode"));
    EXPECT_FLOAT_EQ(12.5f, prefs.GetFloat("overall.video.fps"));
    EXPECT_EQ(-1, prefs.LoadPresetFile(dir.file("none.xml").c_str(), nullptr, false));

    // Revert applies the definitions again but keeps its list.
    std::string defs = dir.file("defs.xml");
    WriteFile(defs, kPrefFixture);
    Prefs fromFile;
    ASSERT_EQ(0, fromFile.LoadDefinitions(defs.c_str(), "VelquarionPrefs"));
    fromFile.SetInt("overall.video.bitrate", 5);
    fromFile.SetInt("overall.video.encoder", 0);
    fromFile.SetString("overall.task.destdir", "/mine/");
    fromFile.SetInt("overall.ui.mode", 3);
    fromFile.SetString("overall.task.title", "changed");
    EXPECT_EQ(0, fromFile.RevertPreferences());
    EXPECT_EQ(1000, fromFile.GetInt("overall.video.bitrate"));
    EXPECT_EQ(2, fromFile.GetInt("overall.video.encoder")) << "the sel item comes back";
    EXPECT_STREQ("untitled", fromFile.GetString("overall.task.title"));
    EXPECT_STREQ("/mine/", fromFile.GetString("overall.task.destdir"));
    EXPECT_EQ(3, fromFile.GetInt("overall.ui.mode"));
}

TEST(PrefFiles, CoreDefinitionsAndLoadPrefsDispatch) {
    TempDir dir;
    ASSERT_EQ(0, LoadCoreDefinitions(true, kPrefFixture, 0, "VelquarionPrefs"));
    Prefs& prefs = ThePrefs();
    EXPECT_EQ('/', std::string(prefs.GetString("overall.task.tempdir")).back());
    std::string types = prefs.GetString("overall.generic.fileTypes");
    EXPECT_EQ(0u, types.find("mp2;mpa;mp3;mp4;"));
    EXPECT_EQ(JoinedFileExtensions(), types);

    std::string path = dir.file("v.xml");
    WriteFile(path, "<p><node key=\"overall.video.bitrate\">11</node></p>");
    EXPECT_EQ(0, LoadPrefs(path.c_str(), 0, nullptr));
    EXPECT_EQ(11, prefs.GetInt("overall.video.bitrate"));
    std::string text = "<p><node key=\"overall.video.bitrate\">12</node></p>";
    EXPECT_EQ(0, LoadPrefs(text.c_str(), text.size(), nullptr));
    EXPECT_EQ(12, prefs.GetInt("overall.video.bitrate"));
    EXPECT_EQ(-1, LoadPrefs(nullptr, 0, nullptr));
    EXPECT_EQ(-1, LoadPrefs("C:\\no\\file.xml", 0, nullptr)) << "a Windows path is a path, and missing";
    EXPECT_EQ(-1, LoadCoreDefinitions(false, "/no/such.xml", 0, "VelquarionPrefs"));
    EXPECT_EQ(nullptr, prefs.Lookup("overall")) << "a failed load leaves the tree empty";
}

}  // namespace
