// The player's DVD identification run: its command line, and a run that the
// caller's waiting step sees every 100 ms (a player stand-in, a script that
// answers slowly, since no DVD drive exists here).
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "platform/command_line.h"
#include "sources/disc_access.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <algorithm>

#include <string>

namespace {

class DvdIdentify : public SourceTest {
protected:
    void TearDown() override {
        ThePrefs().Revert("videosrc.mplayer.path");
        SourceTest::TearDown();
    }
    TempDir dir;
};

TEST_F(DvdIdentify, CommandNamesTheRootAndTheTitle) {
    ASSERT_TRUE(ThePrefs().SetFromText("videosrc.mplayer.path", "/usr/bin/mplayer"));
    const std::string root = "/media/my \"disc\"/VIDEO_TS";
    const std::vector<std::string> three = CommandLineToArgv(DvdIdentifyCommand(3, root.c_str()));
    ASSERT_FALSE(three.empty());
    EXPECT_EQ("/usr/bin/mplayer", three.front());
    EXPECT_EQ("dvd://3", three.back());
    EXPECT_NE(three.end(), std::find(three.begin(), three.end(), root)) << "the root is one argument, as it stands";
    EXPECT_EQ("dvd://", CommandLineToArgv(DvdIdentifyCommand(0, root.c_str())).back());
}

TEST_F(DvdIdentify, SlowPlayerStandInKeepsTheCallerMoving) {
    const std::string script = dir.file("FakePlayer.sh");
    ASSERT_TRUE(WriteFile(script, "#!/bin/sh\nsleep 0.6\necho ID_DVD_TITLES=3\necho 'CHAPTERS: 00:00:00.000,'\n"));
    ASSERT_EQ(0, chmod(script.c_str(), 0755));
    ASSERT_TRUE(ThePrefs().SetFromText("videosrc.mplayer.path", script.c_str()));
    int waits = 0;
    const std::string output = GetDiscInfo(0, 0, dir.path().c_str(), [&] { ++waits; });
    EXPECT_NE(std::string::npos, output.find("ID_DVD_TITLES=3"));
    EXPECT_GE(waits, 4) << "called while the player ran";
}

}  // namespace
