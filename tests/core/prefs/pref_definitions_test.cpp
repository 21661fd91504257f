// The definitions file: types, defaults, ranges, items and flags, and the
// files that fail to load.
#include "core/prefs/prefs.h"

#include "tests/core/prefs/pref_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST_F(PrefsTest, DefinitionsGiveTypesDefaultsAndItems) {
    const PrefNode* enc = prefs.Lookup("overall.video.encoder");
    ASSERT_NE(nullptr, enc);
    // "x264|Xvid" splits into two items, and FFmpeg and VP8 follow as items 2 and 3.
    EXPECT_EQ(4u, enc->items.size());
    // Two enum elements stand before the one with sel, which gives 2. That is FFmpeg and not VP8,
    // because the first element alone brought two items.
    EXPECT_EQ(2, prefs.GetInt("overall.video.encoder")) << "sel counts the text-bearing enums before it";
    // Index -1 asks for the item of the current value, here 2.
    EXPECT_STREQ("FFmpeg", prefs.GetEnumText("overall.video.encoder", -1)) << "one leading tab dropped";
    EXPECT_STREQ("VP8", prefs.GetEnumText("overall.video.encoder", 3));
    // An index past the last item gives null, but an unknown key gives an empty text, so callers
    // have to expect both.
    EXPECT_EQ(nullptr, prefs.GetEnumText("overall.video.encoder", 4));
    EXPECT_STREQ("", prefs.GetEnumText("no.such.key", 0));
    EXPECT_EQ(1000, prefs.GetInt("overall.video.bitrate"));
    EXPECT_EQ(1, prefs.Lookup("overall.video.bitrate")->min);
    EXPECT_EQ(50000, prefs.Lookup("overall.video.bitrate")->max);
    EXPECT_TRUE(prefs.GetBool("overall.video.enabled"));
    EXPECT_FLOAT_EQ(23.976f, prefs.GetFloat("overall.video.fps"));
    EXPECT_STREQ("untitled", prefs.GetString("overall.task.title"));
    EXPECT_EQ("The title", prefs.Lookup("overall.task.title")->description);
    EXPECT_EQ("Settings of every task", prefs.Lookup("overall")->description);
    // The title sets no max and gets 260; the preset's own 100 takes precedence.
    EXPECT_EQ(260, prefs.Lookup("overall.task.title")->max);
    EXPECT_EQ(100, prefs.Lookup("overall.task.preset")->max);
    EXPECT_EQ(PrefNoSave, prefs.Lookup("overall.task.cookie")->flags);
    EXPECT_EQ(PrefNoRevert, prefs.Lookup("overall.task.kept")->flags);
    // The definition says /var/tmp; a folder value gains its closing slash on loading. An empty
    // one stays empty, as the next line shows, and does not turn into the root folder.
    EXPECT_STREQ("/var/tmp/", prefs.GetString("overall.task.tempdir"));
    EXPECT_STREQ("", prefs.GetString("overall.task.destdir"));
    EXPECT_EQ(1, prefs.GetInt("audioenc.lame.mode")) << "levels after the invalid type still load";
    // Missing keys read as nothing.
    EXPECT_EQ(0, prefs.GetInt("x.y"));
    EXPECT_FALSE(prefs.GetBool("x.y"));
    EXPECT_EQ(0.0f, prefs.GetFloat("x.y"));
    EXPECT_STREQ("", prefs.GetString("x.y"));
    EXPECT_EQ(0, prefs.GetValue("x.y"));
}

TEST(PrefsDefinitions, BadDefinitionsFail) {
    Prefs prefs;
    // Elements left open make the whole text fail, and the key read before the break is not kept.
    EXPECT_EQ(-1, prefs.LoadDefinitionsFromMemory("<a><node type='int' key='x'>", 0, "R"));
    EXPECT_EQ(-1, prefs.LoadDefinitions("/no/such/kzcore.xml", "R"));
    EXPECT_EQ(nullptr, prefs.Lookup("x"));
    // The load succeeds although x is dropped: only the children before the foreign element count.
    ASSERT_EQ(0, prefs.LoadDefinitionsFromMemory("<a><other/><node type='int' key='x'/></a>", 0, "R"));
    EXPECT_EQ(nullptr, prefs.Lookup("x")) << "a non-node child ends the level";
    prefs.Clear();
    EXPECT_EQ(PrefType::None, prefs.root().type);
}

}  // namespace
