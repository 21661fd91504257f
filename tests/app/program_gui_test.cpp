// The velquarion program itself on the virtual display: it starts with a
// temporary data folder, shows its main window, ends by itself with "-exit"
// and saves prefs.xml and queue.xml; its exit code tells success from failure.
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The web server stays off: these runs test the shell, not the server's port.
const char* kUserPrefs =
    "<VelquarionPrefs><node key=\"overall.httpd.enabled\">false</node>"
    "<node key=\"overall.ui.promptCountDown\">12</node></VelquarionPrefs>";

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataFolder_ = home_.path() + "/home/.config/velquarion/";
        fs::create_directories(dataFolder_);
        ASSERT_TRUE(WriteFile(dataFolder_ + "prefs.xml", kUserPrefs));
    }
    TempDir home_;
    std::string dataFolder_;
};

TEST_F(ProgramTest, ExitEndsTheProgramAfterSavingPrefsAndQueue) {
    ProgramResult run = RunProgram({VELQ_PROGRAM, "-exit", "/media/my clip.mp4"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    std::string prefs = ReadFile(dataFolder_ + "prefs.xml");
    EXPECT_NE(std::string::npos, prefs.find("overall.httpd.enabled")) << prefs;
    EXPECT_NE(std::string::npos, prefs.find(">12<")) << "the user's values are written back";
    EXPECT_NE(std::string::npos, ReadFile(dataFolder_ + "queue.xml").find("<file>/media/my clip.mp4</file>"));
}

TEST_F(ProgramTest, TheSavedQueueIsLoadedWhenNoFileIsGiven) {
    ASSERT_EQ(0, RunProgram({VELQ_PROGRAM, "-exit", "/media/a.mp4"}).exitCode);
    ASSERT_EQ(0, RunProgram({VELQ_PROGRAM, "-exit"}).exitCode);
    EXPECT_NE(std::string::npos, ReadFile(dataFolder_ + "queue.xml").find("/media/a.mp4"));
}

TEST_F(ProgramTest, AStartThatCannotRunIsAFailure) {
    EXPECT_EQ(1, RunProgram({VELQ_PROGRAM, "-start", "-exit", "/media/a.mp4"}).exitCode);
}

TEST_F(ProgramTest, ATerminateSignalEndsTheProgramThroughItsExitSequence) {
    // Killed from its terminal while the window is up; a second signal would end it the hard way.
    std::string script = std::string("\"$0\" /media/kept.mp4 & pid=$!; sleep 4; kill -TERM $pid; wait $pid");
    ProgramResult run = RunProgram({"bash", "-c", script, VELQ_PROGRAM});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, ReadFile(dataFolder_ + "queue.xml").find("/media/kept.mp4")) << "the queue was saved";
}

TEST_F(ProgramTest, WithoutADisplayTheProgramFails) {
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProgramResult run = RunProgram({VELQ_PROGRAM, "-exit"}, true);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_NE(0, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find("no display")) << run.output;
}

TEST_F(ProgramTest, KzlocalDatKeepsTheDataInTheProgramFolder) {
    // A copy of the program folder, since the marker file lies beside the program.
    std::string folder = home_.file("portable");
    fs::copy(fs::path(VELQ_PROGRAM).parent_path(), folder, fs::copy_options::recursive);
    ASSERT_TRUE(WriteFile(folder + "/kzlocal.dat", ""));
    ASSERT_TRUE(WriteFile(folder + "/prefs.xml", kUserPrefs));
    fs::remove(dataFolder_ + "prefs.xml");
    ProgramResult run = RunProgram({folder + "/velquarion", "-exit", "/media/b.mp4"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, ReadFile(folder + "/queue.xml").find("/media/b.mp4"));
    EXPECT_NE(std::string::npos, ReadFile(folder + "/prefs.xml").find(">12<"));
    EXPECT_FALSE(fs::exists(dataFolder_ + "queue.xml"));
    EXPECT_FALSE(fs::exists(dataFolder_ + "prefs.xml"));
}

}  // namespace
