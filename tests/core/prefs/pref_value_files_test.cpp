/*
 * Loads values from texts and files into a tree of definitions and reads back what the keys then
 * hold. Within a test the fixture's tree keeps its values from one Apply to the next, so later
 * loads start from what earlier ones left. Damaged files go into fresh trees with a recorder as
 * host callback, which lets the values, the message and the copy be checked together. The last
 * test uses the global tree, where definitions have to be loaded before values.
 */
#include "core/prefs/prefs.h"

#include "core/files/file_types.h"
#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "tests/core/host_recorder.h"
#include "tests/core/prefs/pref_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST_F(PrefFilesTest, NestedAndDottedValueFiles) {
    // Keys may be nested, dotted or both, and a value may be text, an attribute or a child
    // element. The unknown no.such is skipped with what it holds and does not fail the load: its
    // bitrate of 1 must not reach the real key.
    ASSERT_EQ(0, Apply(R"(<prefs>
        <node key="overall.video"><node key="encoder">ffmpeg</node><node key="bitrate" value="640"/></node>
        <node key="overall.task.title">Caf&#233;</node>
        <node key="audioenc"><node key="lame"><node key="mode">2</node></node></node>
        <node key="no.such"><node key="bitrate">1</node></node>
        <node key="overall.video.fps"><value>25</value><value>30</value></node>
    </prefs>)"));
    EXPECT_EQ(2, prefs.GetInt("overall.video.encoder"));
    EXPECT_EQ(640, prefs.GetInt("overall.video.bitrate"));
    // The character reference arrives as the two UTF-8 bytes of the letter.
    EXPECT_STREQ("Caf\xC3\xA9", prefs.GetString("overall.task.title"));
    EXPECT_EQ(2, prefs.GetInt("audioenc.lame.mode"));
    EXPECT_FLOAT_EQ(30.0f, prefs.GetFloat("overall.video.fps")) << "value children apply in order";

    // An empty element returns its key to the default.
    ASSERT_EQ(0, Apply(R"(<p><node key="overall.video.bitrate"/><node key="overall.task.title"></node></p>)"));
    // The load above had left 640 here, so 1000 shows a real return to the default.
    EXPECT_EQ(1000, prefs.GetInt("overall.video.bitrate"));
    EXPECT_STREQ("untitled", prefs.GetString("overall.task.title"));

    // A start path chooses the subtree; a missing one fails.
    ASSERT_EQ(0, Apply(R"(<dropbox><presets><common><node key="overall.video.bitrate">77</node></common></presets></dropbox>)",
                       "/dropbox/presets/common"));
    EXPECT_EQ(77, prefs.GetInt("overall.video.bitrate"));
    // The text is well formed but has no b under a, so the start path leads nowhere. The next one
    // fails for its mismatched tags.
    EXPECT_EQ(-1, Apply("<a/>", "/a/b"));
    EXPECT_EQ(-1, Apply("<a><b></a>"));
}

TEST_F(PrefFilesTest, RelativeValues) {
    // An int result is cut, not rounded: 7 times 0.5 is 3.5 and becomes 3. Encoder 1 plus 1 is
    // item 2, FFmpeg. A string takes "~+" as appending, but the file key ignores it, as the bool
    // ignores "~-1". "~/" is no operator, so 5 stays 5.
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
        // Texts that have no effect still count as a successful load.
        ASSERT_EQ(0, Apply(std::string("<p><node key=\"") + c.key + "\">" + c.relative + "</node></p>"));
        EXPECT_EQ(c.expected, prefs.GetValueString(c.key)) << c.key << " " << c.start << " " << c.relative;
    }
}

// A damaged prefs.xml applies the values read to their end, is kept beside
// itself and is reported once; a save afterwards keeps those values.
TEST_F(PrefFilesTest, DamagedFileKeepsReadableValuesAndACopy) {
    // All four values differ from their defaults, so a kept value can be told from one that was
    // lost.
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
    // The multiplier is odd, so 256 bytes in a row take on all byte values, zero included, and the
    // damage is the same on each run.
    for (size_t i = title; i < scrambled.size(); ++i) scrambled[i] = static_cast<char>((i * 131 + 7) % 256);
    // A value cut short is dropped, not half applied: the number broken off at "12" leaves the
    // bitrate at 1000 and not 12. Keys after the damage keep their defaults, so the title is
    // "untitled" there.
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
        // The load returns -1 although values were applied, so a caller cannot take the failure to
        // mean an untouched tree.
        EXPECT_EQ(-1, loaded.LoadValues(path.c_str(), nullptr)) << c.name;
        for (const auto& [key, value] : c.values) EXPECT_EQ(value, loaded.GetValueString(key)) << c.name << " " << key;
        // The copy holds the damaged bytes exactly, even for the empty file.
        EXPECT_EQ(c.text, ReadFile(path + ".bad")) << c.name;
        // Comparing the whole list allows one error message and no more.
        EXPECT_EQ(std::vector<std::string>{path + " is damaged. What could be read from it is kept; the damaged file "
                                                  "is saved as " + path + ".bad."},
                  host.Texts(HostEvent::ErrorMessage))
            << c.name;

        // Written over the damaged file's own path, which must then load without error.
        ASSERT_EQ(0, loaded.Save(path.c_str()));
        host.Clear();
        Prefs reloaded;
        ASSERT_EQ(0, reloaded.LoadDefinitionsFromMemory(kPrefFixture, 0, "VelquarionPrefs"));
        EXPECT_EQ(0, reloaded.LoadValues(path.c_str(), nullptr)) << c.name;
        for (const auto& [key, value] : c.values) EXPECT_EQ(value, reloaded.GetValueString(key)) << c.name << " " << key;
        // Neither the save nor the second load may replace the copy of the damaged text.
        EXPECT_EQ(c.text, ReadFile(path + ".bad")) << c.name;
        EXPECT_TRUE(host.Events(HostEvent::ErrorMessage).empty()) << c.name;
    }
    CoreStrings().Destroy();
    SetHostCallback(nullptr);
}

TEST(PrefFiles, CoreDefinitionsAndLoadPrefsDispatch) {
    TempDir dir;
    // The first argument tells text from a path: true goes with the definitions themselves, false
    // with a file name further down.
    ASSERT_EQ(0, LoadCoreDefinitions(true, kPrefFixture, 0, "VelquarionPrefs"));
    Prefs& prefs = ThePrefs();
    EXPECT_EQ('/', std::string(prefs.GetString("overall.task.tempdir")).back());
    // The definitions give this key no value, so the list found here was filled in by the load. It
    // has to match the joined extensions exactly, order included.
    std::string types = prefs.GetString("overall.generic.fileTypes");
    EXPECT_EQ(0u, types.find("mp2;mpa;mp3;mp4;"));
    EXPECT_EQ(JoinedFileExtensions(), types);

    std::string path = dir.file("v.xml");
    WriteFile(path, "<p><node key=\"overall.video.bitrate\">11</node></p>");
    // A size of 0 makes the first argument a path; any other size, as below, makes it the text
    // itself.
    EXPECT_EQ(0, LoadPrefs(path.c_str(), 0, nullptr));
    EXPECT_EQ(11, prefs.GetInt("overall.video.bitrate"));
    std::string text = "<p><node key=\"overall.video.bitrate\">12</node></p>";
    EXPECT_EQ(0, LoadPrefs(text.c_str(), text.size(), nullptr));
    EXPECT_EQ(12, prefs.GetInt("overall.video.bitrate"));
    // Without a size the pointer would be a path, and null is refused.
    EXPECT_EQ(-1, LoadPrefs(nullptr, 0, nullptr));
    EXPECT_EQ(-1, LoadPrefs("C:\\no\\file.xml", 0, nullptr)) << "a Windows path is a path, and missing";
    // This also takes the values set above out of the global tree.
    EXPECT_EQ(-1, LoadCoreDefinitions(false, "/no/such.xml", 0, "VelquarionPrefs"));
    EXPECT_EQ(nullptr, prefs.Lookup("overall")) << "a failed load leaves the tree empty";
}

}  // namespace
