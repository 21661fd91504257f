/*
 * Gives keys of the global tree a new default as text and checks that unchanged values follow it
 * while changed ones wait for a revert; the tree is cleared at both ends because other tests use
 * it too.
 */
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"

#include <gtest/gtest.h>

namespace {

TEST(PrefAccess, SetPrefDefaultParsesItsTextByTheKeysType) {
    ThePrefs().Clear();
    ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(
                     "<d><node type='node' key='o'><node type='enum' key='e'><enum>a|b|c</enum></node>"
                     "<node type='string' key='s'><value>x</value></node>"
                     "<node type='float' key='f'/></node></d>",
                     0, "VelquarionPrefs"));
    // Enum items count from 0, so "c" in a|b|c is 2.
    EXPECT_TRUE(SetPrefDefault("o.e", "c"));
    EXPECT_EQ(2, GetPrefInt("o.e")) << "the value followed its default";
    SetPrefString("o.s", "mine");
    EXPECT_TRUE(SetPrefDefault("o.s", "."));
    EXPECT_STREQ("mine", GetPrefString("o.s")) << "a changed value stays";
    RevertPref("o.s");
    EXPECT_STREQ(".", GetPrefString("o.s"));
    EXPECT_TRUE(SetPrefDefault("o.f", "0.25"));
    EXPECT_FLOAT_EQ(0.25f, GetPrefFloat("o.f"));
    // An unknown key is refused, not created.
    EXPECT_FALSE(SetPrefDefault("o.none", "1"));
    ThePrefs().Clear();
}

}  // namespace
