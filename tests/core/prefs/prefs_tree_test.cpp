/*
 * Checks how a preference tree finds nodes by key, turns texts into typed values and back, follows
 * its defaults and serves readers beside a writer. The fixture tests rest on values from the
 * loaded definitions, such as 1000 for bitrate. Table rows run in order on one tree, so a later
 * row can meet what an earlier one stored. The locale test builds its own Prefs, because the
 * locale has to change before the definitions are parsed.
 */
#include "core/prefs/prefs.h"

#include "tests/core/prefs/pref_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST_F(PrefsTest, LookupForms) {
    // Either separator works, even mixed in one key, but case must match, and a trailing separator
    // or an extra part finds nothing.
    struct Case {
        const char* key;
        bool found;
    } cases[] = {{"overall.video.encoder", true}, {"overall/video/encoder", true}, {"overall.video/bitrate", true},
                 {"overall.Video.encoder", false}, {"overall.video.encoder.x", false}, {"overall.video.", false},
                 {"overall", true},                 {"", false},                     {"overall.hidden", false},
                 {"overall.broken", false}};
    for (const Case& c : cases) EXPECT_EQ(c.found, prefs.Lookup(c.key) != nullptr) << c.key;
    EXPECT_EQ(prefs.Lookup("overall.video.encoder"), prefs.Lookup("overall/video/encoder"));
    EXPECT_EQ(&prefs.root(), prefs.Lookup(static_cast<const char*>(nullptr)));
    EXPECT_EQ(PrefType::LoadedRoot, prefs.root().type);
    EXPECT_EQ("VelquarionPrefs", prefs.root().key);
}

TEST_F(PrefsTest, ParsingTextsByType) {
    // Item names match in any case. A leading number serves as an index, so 3rd picks item 3, VP8,
    // and the word enabled counts as 1, Xvid. Numbers skip leading blanks and drop what trails, so
    // 42kbps stores 42. A folder gets one closing separator of the kind it already uses, and none
    // if it ends in one or is empty.
    struct Case {
        const char* key;
        const char* text;
        bool ok;
        const char* valueText;
    } cases[] = {
        {"overall.video.encoder", "xvid", true, "Xvid"},
        {"overall.video.encoder", "ffmpeg", true, "FFmpeg"},
        {"overall.video.encoder", "3rd", true, "VP8"},
        {"overall.video.encoder", "enabled", true, "Xvid"},
        {"overall.video.encoder", "", true, "x264"},
        {"overall.video.encoder", "nonsense", false, "x264"},
        {"overall.video.enabled", "Disabled", true, "false"},
        {"overall.video.enabled", "TRUE", true, "true"},
        {"overall.video.enabled", "2", true, "true"},
        {"overall.video.bitrate", "  42kbps", true, "42"},
        {"overall.video.zero", "fast", false, "0"},
        {"overall.video.fps", "0.5", true, "0.500000"},
        {"overall.video.fps", "0", true, "0"},
        {"overall.video.fps", "-1.25x", true, "-1.250000"},
        {"overall.task.destdir", "C:\\media", true, "C:\\media\\"},
        {"overall.task.destdir", "/tmp/x", true, "/tmp/x/"},
        {"overall.task.destdir", "/tmp/x/", true, "/tmp/x/"},
        {"overall.task.destdir", "", true, ""},
        {"overall.task.title", "a b \"c\"", true, "a b \"c\""},
    };
    // The value is read back after a refused text too: nonsense follows the row that stored x264
    // through an empty text, and x264 is what remains.
    for (const Case& c : cases) {
        EXPECT_EQ(c.ok, prefs.SetFromText(c.key, c.text)) << c.key << " <- " << c.text;
        EXPECT_EQ(c.valueText, prefs.GetValueString(c.key)) << c.key << " <- " << c.text;
    }
    EXPECT_FALSE(prefs.SetFromText("overall.video", "1")) << "not a leaf";
    EXPECT_FALSE(prefs.SetFromText("no.key", "1"));
    EXPECT_FALSE(prefs.SetFromText("overall.video.bitrate", nullptr));
}

TEST_F(PrefsTest, ValueTextsAndBoundedFormatting) {
    prefs.SetInt("overall.video.encoder", 9);
    EXPECT_EQ("x264", prefs.GetValueString("overall.video.encoder")) << "past the end shows the first item";
    char buffer[8];
    // The two readers treat the index 9 differently: GetValueString falls back to item 0, while
    // GetValueText writes an empty text and returns 0.
    EXPECT_EQ(0u, prefs.GetValueText("overall.video.encoder", buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    prefs.SetString("overall.task.title", "a long title");
    // Eight bytes hold 7 characters and the terminator; the result counts what was written, not
    // the 12 characters of the title.
    EXPECT_EQ(7u, prefs.GetValueText("overall.task.title", buffer, sizeof buffer));
    EXPECT_STREQ("a long ", buffer);
    EXPECT_EQ(0u, prefs.GetValueText("no.key", buffer, sizeof buffer));
    EXPECT_EQ(" a long title", prefs.GetStringCopy("overall.task.title", ' '));
    EXPECT_EQ("", prefs.GetStringCopy("overall.task.destdir", ' '));
}

TEST_F(PrefsTest, TypedSettersReportMismatches) {
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer. The clear below covers a repeated run in one process.
    static std::vector<std::string> seen;
    seen.clear();
    SetPrefMismatchHook([](const char* key, const char* caption) { seen.push_back(std::string(caption) + ":" + key); });
    prefs.SetInt("overall.task.title", 1);
    prefs.SetBool("overall.video.bitrate", true);
    prefs.SetFloat("overall.video.bitrate", 1.0f);
    prefs.SetString("overall.video.fps", "x");
    // An unknown key is ignored without a call to the hook, which is why five sets give four
    // entries.
    prefs.SetInt("no.such.key", 1);
    SetPrefMismatchHook(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Integer type expected:overall.task.title",
                                        "Boolean type expected:overall.video.bitrate",
                                        "Float type expected:overall.video.bitrate",
                                        "String type expected:overall.video.fps"}),
              seen);
    EXPECT_STREQ("untitled", prefs.GetString("overall.task.title"));
    EXPECT_EQ(1000, prefs.GetInt("overall.video.bitrate"));
    prefs.SetInt("overall.video.bitrate", -5);
    EXPECT_EQ(-5, prefs.GetInt("overall.video.bitrate")) << "no range check";
}

TEST_F(PrefsTest, DefaultsAndRevert) {
    EXPECT_TRUE(prefs.IsDefault("overall.video.scale")) << "a float without default is default at 0.0";
    prefs.SetFloat("overall.video.scale", 0.5f);
    EXPECT_FALSE(prefs.IsDefault("overall.video.scale"));
    EXPECT_FALSE(prefs.IsDefault("no.key"));

    // With apply, the value follows a new default only when it equalled the old one.
    EXPECT_TRUE(prefs.SetDefault("overall.video.bitrate", 2000, true));
    EXPECT_EQ(2000, prefs.GetInt("overall.video.bitrate"));
    // 5 is not the current default of 2000, so the next SetDefault moves only the default, and
    // Revert then fetches 3000.
    prefs.SetInt("overall.video.bitrate", 5);
    prefs.SetDefault("overall.video.bitrate", 3000, true);
    EXPECT_EQ(5, prefs.GetInt("overall.video.bitrate"));
    prefs.Revert("overall.video.bitrate");
    EXPECT_EQ(3000, prefs.GetInt("overall.video.bitrate"));
    EXPECT_FALSE(prefs.SetDefault("no.key", 1, true));

    // PrefValue is an integer type that can carry a pointer: a text goes in as its address, and
    // the float below as the address of its variable, not as its bits.
    prefs.SetDefault("overall.task.title", reinterpret_cast<PrefValue>("fresh"), true);
    EXPECT_STREQ("fresh", prefs.GetString("overall.task.title"));
    float f = 1.5f;
    prefs.SetDefault("overall.video.scale", reinterpret_cast<PrefValue>(&f), true);
    EXPECT_FLOAT_EQ(0.5f, prefs.GetFloat("overall.video.scale"));
    prefs.Revert("overall.video.scale");
    EXPECT_FLOAT_EQ(1.5f, prefs.GetFloat("overall.video.scale"));

    // A cleared text is not its non-empty default, so it survives a save.
    prefs.SetString("overall.task.title", nullptr);
    EXPECT_FALSE(prefs.IsDefault("overall.task.title"));
    EXPECT_TRUE(prefs.IsDefault("overall.task.destdir")) << "null value, no default";
}

// Workers read a text while the GUI replaces it: the read text stays valid.
TEST_F(PrefsTest, TextsStayValidWhileAnotherThreadSetsThem) {
    static const char* const kLong = "a much longer title that needs a new buffer";
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) prefs.SetString("overall.task.title", (i % 2 ? "short" : kLong));
        stop = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                // GetString returns a pointer, and the copy into t is made after the call, so a
                // SetString in between must not free the old buffer.
                std::string t = prefs.GetString("overall.task.title");
                // The definition's own text is valid too, because a reader may run before the
                // writer's first set.
                if (t != "short" && t != kLong && t != "untitled") ++bad;
                prefs.GetInt("overall.video.bitrate");
            }
        });
    writer.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(0, bad.load());
}

}  // namespace

namespace {

TEST(PrefsLocale, FloatsIgnoreTheProcessLocale) {
    // Copied, because a later setlocale call may overwrite the returned text.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "needs the de_DE.UTF-8 locale";
    // Built after the switch, so 23.976 is parsed while the C library expects a decimal comma; a
    // parser bound to the locale would stop at the point and give 23.
    Prefs prefs;
    ASSERT_EQ(0, prefs.LoadDefinitionsFromMemory(kPrefFixture, 0, "R"));
    EXPECT_FLOAT_EQ(23.976f, prefs.GetFloat("overall.video.fps"));
    EXPECT_TRUE(prefs.SetFromText("overall.video.fps", "0.5"));
    EXPECT_EQ("0.500000", prefs.GetValueString("overall.video.fps"));
    const PrefOption table[] = {{"overall.video.fps", "--fps "}, {nullptr, nullptr}};
    EXPECT_EQ(" --fps 0.5", prefs.BuildOptions(table, " "));
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
