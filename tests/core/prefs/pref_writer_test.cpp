// The value file written and read back, a save that fails, and the tree's
// dump with its masks and depths.
#include "core/prefs/prefs.h"

#include "tests/core/prefs/pref_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The saved file is loaded into a second Prefs with the same definitions, not back into the first,
// so the changed values can only have come through the file.
TEST_F(PrefFilesTest, SaveClearLoadRoundTrip) {
    // The integer is an index into the key's items, while the file holds the item's text: 1 is
    // written as Xvid.
    prefs.SetInt("overall.video.encoder", 1);
    prefs.SetFloat("overall.video.fps", 0.5f);
    // The ampersand and angle brackets are XML markup, so this title comes back whole only if the
    // writer escapes them and the loader undoes it.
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
    // The cookie is left out because its two values must differ: 99 here, 7 in the fresh tree,
    // which gets nothing for it from the file.
    for (const char* key : {"overall.video.encoder", "overall.video.fps", "overall.task.title", "overall.task.destdir",
                            "overall.task.tempdir", "overall.video.bitrate"})
        EXPECT_EQ(prefs.GetValueString(key), fresh.GetValueString(key)) << key;
    EXPECT_EQ(7, fresh.GetInt("overall.task.cookie"));
    EXPECT_STREQ("", fresh.GetString("overall.task.tempdir"));
}

TEST_F(PrefFilesTest, FailedSaveReportsFailureAndKeepsTheOldFile) {
    std::string path = dir.file("prefs.xml");
    ASSERT_EQ(0, prefs.Save(path.c_str()));
    std::string before = ReadFile(path);
    EXPECT_NE(0, prefs.Save((dir.file("missing") + "/prefs.xml").c_str()));
    // This path is the folder that holds the first file, so the comparison below also shows that
    // the attempt leaves its content alone.
    EXPECT_NE(0, prefs.Save(dir.path().c_str())) << "a folder cannot be replaced by a file";
    EXPECT_EQ(before, ReadFile(path));
}

TEST_F(PrefFilesTest, DumpMasksDepthAndAncestors) {
    // 128 is not the default of 1000, so bitrate appears even under mask 0, where encoder, still
    // at its default, is left out. Bit 1 adds such untouched leaves.
    prefs.SetInt("overall.video.bitrate", 128);
    std::string out;
    // Depth counts from the requested node: under overall, 1 stops at overall itself, 2 adds video
    // but not bitrate, and -1 sets no limit. Brief rows name a leaf relative to the requested
    // node: bitrate under overall.video, video.bitrate under overall, the full key when the
    // requested key is null. A key that is not found still gives the ancestor that exists, here
    // overall, without its other children.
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
        // One string serves all rows, so DumpXml has to replace its content: row three writes
        // encoder and row four expects it absent, which appended text would break.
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

}  // namespace
