// The program working off its command line with "-start -exit": real clips
// transcoded with the default settings by the real tools, one line per task
// on the terminal (the tools' own output in the tool log), and an exit code
// that says whether every task succeeded.
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"ffmpeg", "ffprobe", "x264", "mplayer", "mkvmerge"})
            if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
        out_ = home_.file("out");
        fs::create_directories(out_);
        data_ = home_.path() + "/home/.config/velquarion/";
        fs::create_directories(data_);
        ASSERT_TRUE(WriteFile(data_ + "prefs.xml",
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
    // Runs the shell script with the program as $0 and the arguments after it.
    ProgramResult RunScript(const std::string& script, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"bash", "-c", script, VELQ_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProgram(argv, true);
    }
    TempDir home_;
    std::string out_, data_, first_, second_;
};

// Starts the program in the background with its output in the file $1 and
// sends it SIGTERM once the file $2 holds the text $3 (waiting 60 s at most);
// the rest are the program's arguments.
constexpr const char* kTerminateOnceSeen =
    "out=$1; watched=$2; text=$3; shift 3; \"$0\" \"$@\" > \"$out\" 2>&1 & pid=$!; "
    "for i in $(seq 600); do grep -q -- \"$text\" \"$watched\" 2>/dev/null && break; sleep 0.1; done; "
    "kill -TERM $pid; wait $pid; status=$?; cat \"$out\"; exit $status";

TEST_F(ProgramRunTest, BothClipsAreTranscodedAndTheRunSucceeds) {
    ProgramResult run = RunProgram({VELQ_PROGRAM, "-start", "-exit", first_, second_}, true);
    EXPECT_EQ(0, run.exitCode) << run.output;
    for (const char* name : {"first", "second"}) {
        ClipFacts facts = ProbeClip(OutputOf(name));
        EXPECT_EQ(1, facts.videoStreams) << name;
        EXPECT_EQ(1, facts.audioStreams) << name;
        EXPECT_NEAR(1.0, facts.seconds, 0.2) << name;
    }
    // The terminal says where each output went; the tools' banners are in the tool log only.
    EXPECT_NE(std::string::npos, run.output.find(first_ + " -> " + OutputOf("first") + "\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(second_ + " -> " + OutputOf("second") + "\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ffmpeg version")) << run.output;
    EXPECT_NE(std::string::npos, ReadFile(data_ + "tools.log").find("ffmpeg version"));
}

TEST_F(ProgramRunTest, ARunTwiceKeepsTheFirstOutputUnderANewName) {
    // The default overwrite setting asks; nobody answers, so the box counts down to "No".
    ASSERT_EQ(0, RunProgram({VELQ_PROGRAM, "-start", "-exit", first_}, true).exitCode);
    const std::string firstOutput = ReadFile(OutputOf("first"));
    ASSERT_FALSE(firstOutput.empty());
    ProgramResult again = RunProgram({VELQ_PROGRAM, "-start", "-exit", first_}, true);
    EXPECT_EQ(0, again.exitCode) << again.output;
    EXPECT_NE(std::string::npos, again.output.find("already exists")) << again.output;
    EXPECT_NE(std::string::npos, again.output.find("-> No")) << again.output;
    EXPECT_EQ(firstOutput, ReadFile(out_ + "/first_old.mkv")) << "the first output is kept, renamed";
    EXPECT_EQ(1, ProbeClip(out_ + "/first.mkv").videoStreams);
}

TEST_F(ProgramRunTest, RelativeAndDashNamesAreFilesAndAMissingOneIsSaid) {
    // Relative to where the program was started, though it works from its own folder.
    const std::string dashed = home_.file("-y.mp4");
    fs::copy_file(second_, dashed);
    ProgramResult run = RunScript("cd \"$1\" && exec \"$0\" -start -exit first.mp4 \"$2\"", {home_.path(), dashed});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, ProbeClip(OutputOf("first")).videoStreams) << run.output;
    EXPECT_EQ(1, ProbeClip(OutputOf("-y")).videoStreams) << run.output;

    ProgramResult missing = RunScript("cd \"$1\" && exec \"$0\" -start -exit gone.mp4", {home_.path()});
    EXPECT_NE(0, missing.exitCode);
    EXPECT_NE(std::string::npos, missing.output.find(home_.file("gone.mp4") + ": no such file")) << missing.output;
}

TEST_F(ProgramRunTest, ATerminateSignalDuringAnOpenQuestionEndsTheProgramAndSavesItsFiles) {
    ASSERT_EQ(0, RunProgram({VELQ_PROGRAM, "-start", "-exit", first_}, true).exitCode);
    // Without "-exit" the question waits for an answer.
    fs::remove(data_ + "queue.xml");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(data_ + "prefs.xml", old);
    const std::string terminal = home_.file("terminal");
    ProgramResult run = RunScript(kTerminateOnceSeen, {terminal, terminal, "already exists", "-start", first_});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("already exists")) << run.output;
    EXPECT_GT(fs::last_write_time(data_ + "prefs.xml"), old) << "prefs.xml was saved";
    EXPECT_NE(std::string::npos, ReadFile(data_ + "queue.xml").find(first_)) << "queue.xml was saved";
    EXPECT_FALSE(fs::exists(out_ + "/first_old.mkv")) << "the unanswered question moved nothing aside";
}

TEST_F(ProgramRunTest, AnUnreadableFileFailsTheRunAndTheGoodOneIsStillDone) {
    std::string unreadable = home_.file("broken.mp4");
    ASSERT_TRUE(WriteFile(unreadable, "not a media file"));
    ProgramResult run = RunProgram({VELQ_PROGRAM, "-start", "-exit", unreadable, first_}, true);
    EXPECT_NE(0, run.exitCode) << run.output;
    EXPECT_EQ(1, ProbeClip(OutputOf("first")).videoStreams);
    EXPECT_NE(std::string::npos, run.output.find(unreadable + ": failed: ")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(first_ + " -> " + OutputOf("first"))) << run.output;
}

TEST_F(ProgramRunTest, ATerminateSignalDuringARunStopsItAndTheProgramEndsUnattended) {
    ClipSpec spec;
    spec.audio = true;
    spec.width = 320;
    spec.height = 240;
    spec.seconds = 60.0;  // far longer than the program runs before the signal
    std::string longClip = MakeClip(home_.path(), "long", spec);
    ASSERT_FALSE(longClip.empty());
    // Signalled once its tools have started: their command lines are in the tool log.
    ProgramResult run =
        RunScript(kTerminateOnceSeen, {home_.file("terminal"), data_ + "tools.log", "^# ", "-start", longClip});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(OutputOf("long").empty()) << "the stopped task leaves no output";
    std::string queue = ReadFile(home_.path() + "/home/.config/velquarion/queue.xml");
    EXPECT_NE(std::string::npos, queue.find(longClip)) << queue;
}

}  // namespace
