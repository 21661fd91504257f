// The media player launcher: where it finds the runtime, the argument vector
// it starts it with, the profile files it writes, and one real start of a
// runtime stand-in that records how it was started.
#include "gui/player_launcher.h"

#include "kzcommon/file_utils.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Argv = std::vector<std::string>;

// A shell script that stands in for a runtime: it writes where and how it was started to "<itself>.out".
constexpr const char* kRuntimeStandIn =
    "#!/bin/sh\n"
    "{ pwd; echo \"$MOZ_PLUGIN_PATH\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$0.out.part\"\n"
    "mv \"$0.out.part\" \"$0.out\"\n";

// The parent folder is the path up to its last slash, so the path needs one. A failed ASSERT in
// here leaves this helper but not the test that called it.
void WriteProgram(const std::string& path) {
    MakeDir(path.substr(0, path.rfind('/')).c_str());
    ASSERT_TRUE(WriteFile(path, kRuntimeStandIn));
    // The launch test really executes this file, which needs the execute permission.
    ASSERT_EQ(0, chmod(path.c_str(), 0755));
}

class PlayerLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash belongs to the value: the paths below are made by appending names
        // straight to it.
        places_.programFolder = temp_.file("program/");
        // The second entry does not exist, so a search that finds nothing in "bin" also has to get
        // past a missing folder.
        places_.searchPath = temp_.file("bin") + ":/nonexistent";
        places_.appData = UserConfigBase();
        places_.locale = "C";
        MakeDir(places_.programFolder.c_str());
        MakeDir(temp_.file("bin").c_str());
        MakeDir(UserConfigFolder().c_str());
    }
    // Writes two registry values, one a line, as key, tab, value name, tab, data. The version
    // stands in two forms: CurrentVersion holds "3.6 (en-US)" while the key with the program path
    // holds the bare "3.6", so the lookup has to get from one to the other.
    void Register(const std::string& version, const std::string& binKeyVersion, const std::string& exe) {
        ASSERT_TRUE(WriteFile(UserConfigFolder() + "registry",
                              "SOFTWARE\\Mozilla\\Mozilla Firefox\tCurrentVersion\t" + version + "\n"
                              "SOFTWARE\\Mozilla\\Mozilla Firefox " + binKeyVersion + "\\bin\tPathToExe\t" + exe + "\n"));
    }
    // LaunchPlayer needs this file to exist, but PlayerArgv does not: the argument vector test
    // never creates it.
    std::string Ini() const { return places_.programFolder + "quorinvex/application.ini"; }
    std::string ProfileList() const { return places_.appData + "Tallis Mertonworks/Quorinvex/profiles.ini"; }

    TempDir temp_;
    PlayerPlaces places_;
};

// Each row sets up which runtimes exist and gives the whole expected argument vector. "-app" is
// expected for a Firefox that was found, by registry or search path, but not for the bundled
// runtime nor for the bare fallback name.
TEST_F(PlayerLauncherTest, TheRuntimeIsTheBundledOneThenTheRegisteredFirefoxThenTheOneOnPath) {
    const std::string bundled = places_.programFolder + "xulrunner/xulrunner";
    const std::string registered = temp_.file("firefox36/firefox");
    const std::string onPath = temp_.file("bin/firefox");
    const std::string file = "/media/a \"b\" $(c).mp4";
    // A name that starts with a dash would look like an option to the runtime, so the expected
    // argument has "./" in front.
    const std::string second = "-dash.mkv";
    struct Case {
        const char* what;
        bool bundled, registered36, registered2, onPath;
        bool two;
        Argv argv;
    } cases[] = {
        {"bundled runtime, no -app", true, true, false, true, false, {bundled, Ini(), file}},
        {"Firefox 3.6 of the registry", false, true, false, true, false, {registered, "-app", Ini(), file}},
        {"Firefox 2 is passed by", false, false, true, true, false, {onPath, "-app", Ini(), file}},
        {"nothing found: the bare name", false, false, false, false, false, {"firefox", Ini(), file}},
        {"two files side by side", true, false, false, false, true, {bundled, Ini(), "-dual", file, "./-dash.mkv"}},
    };
    for (const Case& c : cases) {
        // What the previous row left has to go first: a bundled runtime still lying there would
        // win over everything the later rows want to test.
        std::remove(bundled.c_str());
        std::remove(onPath.c_str());
        std::remove((UserConfigFolder() + "registry").c_str());
        if (c.bundled) WriteProgram(bundled);
        if (c.onPath) WriteProgram(onPath);
        // Written for every row, even where the registry does not name it, so the registry entry
        // alone decides whether it is used.
        WriteProgram(registered);
        if (c.registered36) Register("3.6 (en-US)", "3.6", registered);
        // The entry points at a program that exists and can run, so the version is what makes the
        // launcher go on to the search path.
        if (c.registered2) Register("2.0.0.20 (en-US)", "2.0.0.20", registered);
        const PlayerRuntime runtime = FindXulRunner(places_);
        EXPECT_EQ(c.argv, PlayerArgv(places_, runtime, file, c.two ? &second : nullptr)) << c.what;
    }
}

TEST_F(PlayerLauncherTest, TheProfileIsListedOnceAndOtherProfilesStay) {
    ASSERT_TRUE(EnsurePlayerProfile(places_));
    // The complete file for a fresh profile list, with CRLF line ends. The comparison is by bytes,
    // so order and line ends count too.
    const std::string written =
        "[General]\r\nStartWithLastProfile=1\r\n[Profile0]\r\nName=quorinvex\r\nIsRelative=1\r\nPath=Profiles/quorinvex\r\n";
    EXPECT_EQ(written, ReadWholeFile(ProfileList()).value_or(""));
    struct stat folder {};
    EXPECT_EQ(0, stat(PlayerProfileFolder(places_).c_str(), &folder));
    ASSERT_TRUE(EnsurePlayerProfile(places_));
    EXPECT_EQ(written, ReadWholeFile(ProfileList()).value_or("")) << "a list naming the profile is left alone";

    // This list differs from our own in its LF line ends and its StartWithLastProfile=0. Both must
    // survive: the new section is appended with CRLF and takes the next free number, Profile1.
    const std::string other = "[General]\nStartWithLastProfile=0\n[Profile0]\nName=mine\nIsRelative=1\nPath=Profiles/mine\n";
    ASSERT_TRUE(WriteFile(ProfileList(), other));
    ASSERT_TRUE(EnsurePlayerProfile(places_));
    EXPECT_EQ(other + "[Profile1]\r\nName=quorinvex\r\nIsRelative=1\r\nPath=Profiles/quorinvex\r\n",
              ReadWholeFile(ProfileList()).value_or(""));
    // A missing file gives an empty optional. The value_or("") used above turns that into empty
    // text, which would not match the expected list.
    EXPECT_FALSE(ReadWholeFile(temp_.file("missing")));
}

TEST_F(PlayerLauncherTest, WithoutThePlayerNothingStarts) {
    // A usable runtime is there but application.ini is not, so the refusal comes from the missing
    // player.
    WriteProgram(places_.programFolder + "xulrunner/xulrunner");
    EXPECT_FALSE(LaunchPlayer(places_, "/media/a.mp4", nullptr));
    EXPECT_FALSE(FileExist(ProfileList().c_str())) << "nothing is prepared for a player that is not there";
}

std::string WaitForFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!FileExist(path.c_str()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ReadFile(path);
}

TEST_F(PlayerLauncherTest, ARuntimeStandInStartsInTheProgramFolderWithThePluginPathAndTheFilesAsTheyAre) {
    MakeDir((places_.programFolder + "quorinvex").c_str());
    // Without this file LaunchPlayer returns false before anything starts.
    ASSERT_TRUE(WriteFile(Ini(), "[App]\nName=Quorinvex\n"));
    const std::string standIn = temp_.file("runtime/QuorinvexRuntimeStandIn.sh");
    WriteProgram(standIn);
    // Neither a bundled runtime nor one on the search path exists in this test, so the registered
    // script is the one started.
    Register("3.6 (en-US)", "3.6", standIn);
    const std::string first = "/media/a \"b\" $(touch x).mp4";
    const std::string second = "/media/out;rm.mkv";
    ASSERT_TRUE(LaunchPlayer(places_, first, &second));
    // The script's pwd prints the folder without a final slash, while the plug-in path keeps it,
    // so both forms are needed below.
    const std::string folder = places_.programFolder.substr(0, places_.programFolder.size() - 1);
    // The lines follow the script's order: working folder, MOZ_PLUGIN_PATH, then one line for each
    // argument. An argument split at a blank or changed in its quotes would show up as different
    // lines.
    EXPECT_EQ(folder + "\n" + places_.programFolder + "\n-app\n" + Ini() + "\n-dual\n" + first + "\n" + second + "\n",
              WaitForFile(standIn + ".out"));
    EXPECT_EQ(nullptr, std::getenv("MOZ_PLUGIN_PATH")) << "only the player's environment names its plug-ins";
    // Had a shell read the first file name, its "$(touch x)" would have created "x" in the working
    // folder, which is the program folder.
    EXPECT_FALSE(FileExist((places_.programFolder + "x").c_str()));
    const std::string prefs = PlayerProfileFolder(places_) + "prefs.js";
    // The fixture's locale "C" is written as en-US.
    EXPECT_EQ("user_pref('general.useragent.locale','en-US');", ReadFile(prefs));

    // An existing locale preference is never rewritten, whatever the locale.
    places_.locale = "zh_CN.UTF-8";
    // The old output must go before the next start, or WaitForFile would return at once with the
    // result of the run before.
    std::remove((standIn + ".out").c_str());
    ASSERT_TRUE(LaunchPlayer(places_, first, nullptr));
    WaitForFile(standIn + ".out");
    EXPECT_EQ("user_pref('general.useragent.locale','en-US');", ReadFile(prefs));
    // With the preference file gone the next launch writes a new one, now from the changed locale:
    // zh_CN.UTF-8 loses its encoding and gets a hyphen, giving zh-CN.
    std::remove(prefs.c_str());
    std::remove((standIn + ".out").c_str());
    ASSERT_TRUE(LaunchPlayer(places_, first, nullptr));
    WaitForFile(standIn + ".out");
    EXPECT_EQ("user_pref('general.useragent.locale','zh-CN');", ReadFile(prefs));
}

}  // namespace
