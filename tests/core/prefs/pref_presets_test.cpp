// Preset files with a keep list, and the definitions applied again on revert.
#include "core/prefs/prefs.h"

#include "tests/core/prefs/pref_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST_F(PrefFilesTest, PresetsKeepListAndRevert) {
    std::string preset = dir.file("preset.xml");
    WriteFile(preset, R"(<p><node key="overall.video.bitrate">500</node><node key="overall.ui.mode">3</node>
        <node key="overall.task.destdir">/preset/</node></p>)");
    // The null ends the list. The preset has a value for overall.ui.mode but none for the frame
    // rate, so the list is tried on a key the file sets and on one it leaves out.
    const char* keep[] = {"overall.ui.mode", "no.such.key", "overall.video.fps", nullptr};
    prefs.SetInt("overall.ui.mode", 2);
    prefs.SetFloat("overall.video.fps", 12.5f);
    EXPECT_EQ(0, prefs.LoadPresetFile(preset.c_str(), keep, true)) << "a missing keep key is skipped";
    EXPECT_EQ(500, prefs.GetInt("overall.video.bitrate"));
    // The file's 3 loses to the 2 set before loading, while the bitrate, not on the list, takes
    // the file's 500.
    EXPECT_EQ(2, prefs.GetInt("overall.ui.mode"));
    EXPECT_FLOAT_EQ(12.5f, prefs.GetFloat("overall.video.fps"));
    // A missing file fails, and the keep list may be null.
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
    // No list is passed here: the output folder and overall.ui.mode are held back by the tree's
    // own, while the bitrate, encoder and title changed beside them go back to their defaults.
    EXPECT_EQ(0, fromFile.RevertPreferences());
    EXPECT_EQ(1000, fromFile.GetInt("overall.video.bitrate"));
    EXPECT_EQ(2, fromFile.GetInt("overall.video.encoder")) << "the sel item comes back";
    EXPECT_STREQ("untitled", fromFile.GetString("overall.task.title"));
    EXPECT_STREQ("/mine/", fromFile.GetString("overall.task.destdir"));
    EXPECT_EQ(3, fromFile.GetInt("overall.ui.mode"));
}

}  // namespace
