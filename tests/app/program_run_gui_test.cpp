// The program working off its command line with "-start -exit": real clips
// transcoded with the default settings by the real tools, and an exit code
// that says whether every task succeeded.
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"ffmpeg", "ffprobe", "x264", "mplayer", "mkvmerge"})
            if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
        out_ = home_.file("out");
        fs::create_directories(out_);
        std::string data = home_.path() + "/home/.config/velquarion/";
        fs::create_directories(data);
        ASSERT_TRUE(WriteFile(data + "prefs.xml",
                              "<VelquarionPrefs><node key=\"overall.httpd.enabled\">false</node>"
                              "<node key=\"overall.ui.promptCountDown\">2</node>"
                              "<node key=\"overall.task.destdir\">" + out_ + "</node></VelquarionPrefs>"));
        ClipSpec spec;
        spec.audio = true;
        spec.seconds = 1.0;
        spec.container = "mp4";
        first_ = MakeClip(home_.path(), "first", spec);
        second_ = MakeClip(home_.path(), "second", spec);
        ASSERT_FALSE(first_.empty());
        ASSERT_FALSE(second_.empty());
    }
    // The output made from the source's name, whatever its container.
    std::string OutputOf(const std::string& name) {
        for (const auto& entry : fs::directory_iterator(out_))
            if (entry.path().stem() == name) return entry.path().string();
        return "";
    }
    TempDir home_;
    std::string out_, first_, second_;
};

TEST_F(ProgramRunTest, BothClipsAreTranscodedAndTheRunSucceeds) {
    ProgramResult run = RunProgram({VELQ_PROGRAM, "-start", "-exit", first_, second_}, true);
    EXPECT_EQ(0, run.exitCode) << run.output;
    for (const char* name : {"first", "second"}) {
        ClipFacts facts = ProbeClip(OutputOf(name));
        EXPECT_EQ(1, facts.videoStreams) << name;
        EXPECT_EQ(1, facts.audioStreams) << name;
        EXPECT_NEAR(1.0, facts.seconds, 0.2) << name;
    }
}

TEST_F(ProgramRunTest, AnUnreadableFileFailsTheRunAndTheGoodOneIsStillDone) {
    std::string unreadable = home_.file("broken.mp4");
    ASSERT_TRUE(WriteFile(unreadable, "not a media file"));
    ProgramResult run = RunProgram({VELQ_PROGRAM, "-start", "-exit", unreadable, first_}, true);
    EXPECT_NE(0, run.exitCode) << run.output;
    EXPECT_EQ(1, ProbeClip(OutputOf("first")).videoStreams);
}

TEST_F(ProgramRunTest, ATerminateSignalDuringARunStopsItAndTheProgramEndsUnattended) {
    ClipSpec spec;
    spec.audio = true;
    spec.width = 320;
    spec.height = 240;
    spec.seconds = 60.0;  // far longer than the program runs before the signal
    std::string longClip = MakeClip(home_.path(), "long", spec);
    ASSERT_FALSE(longClip.empty());
    std::string script = "\"$0\" -start \"$1\" & pid=$!; sleep 4; kill -TERM $pid; wait $pid";
    ProgramResult run = RunProgram({"bash", "-c", script, VELQ_PROGRAM, longClip}, true);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(OutputOf("long").empty()) << "the stopped task leaves no output";
    std::string queue = ReadFile(home_.path() + "/home/.config/velquarion/queue.xml");
    EXPECT_NE(std::string::npos, queue.find(longClip)) << queue;
}

}  // namespace
