// velq_transcode, the command behind scripts/run.sh: each file it is given
// becomes a finished output beside it, and it says where that went.
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Runs the command line transcoder as its own process on small generated clips and judges it by
// its exit code, the lines it prints and the names left on disk. Each test works inside its own
// TempDir, so folder listings can be compared in full, hidden names included. Where a run only has
// to finish, RunProgram waits for it and hands back its output; the kill test uses StartProgram
// instead, since it must act while the run is still at work, and has to end and reap that process
// itself.
extern char** environ;

namespace {

// Every name in the folder, hidden ones too, in order.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator gives names in no fixed order, so the sort below is what lets tests compare
    // whole lists.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& start) {
    std::vector<std::string> names = FolderNames(folder);
    std::erase_if(names, [&](const std::string& name) { return !name.starts_with(start); });
    return names;
}

// Starts the program without waiting for it, its output thrown away; its process id, or -1.
pid_t StartProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must outlive the spawn call; the cast
    // only suits the char* signature, as posix_spawn does not change the texts.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns 0 or an error number and takes argv[0] as a path, without a PATH search.
    // A started child is left to the caller, who must wait for it.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

TEST(TranscodeFilesTest, TranscodesEachFileAndNamesItsOutput) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    TempDir dir;
    ClipSpec spec;
    spec.audio = true;
    spec.container = "mp4";
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    WriteFile(dir.file("clip.mkv"), "an earlier output");
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("tmp")));
    // missing.mp4 is never created, so one run has both a success and a failure, and the exit code
    // must be 1 although the first file came out well.
    const ProgramResult run =
        RunProgram({VELQ_TRANSCODE, "--set", "overall.task.tempdir=" + dir.file("tmp/"), clip, dir.file("missing.mp4")});
    EXPECT_EQ(1, run.exitCode) << "one of the two files failed";
    EXPECT_NE(std::string::npos, run.output.find(clip + " -> " + dir.file("clip.mkv"))) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(dir.file("missing.mp4") + ": failed")) << run.output;
    const ClipFacts facts = ProbeClip(dir.file("clip.mkv"));
    EXPECT_EQ(1, facts.videoStreams);
    EXPECT_EQ(1, facts.audioStreams);
    // The earlier output was renamed, not overwritten.
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        kept += ReadFile(entry.path().string()) == "an earlier output";
    EXPECT_EQ(1, kept);
    // In byte order the dot comes before the underscore, which puts clip_old.mkv, the renamed
    // earlier output, after both clip files.
    EXPECT_EQ((std::vector<std::string>{"clip.mkv", "clip.mp4", "clip_old.mkv", "home", "tmp"}), FolderNames(dir.path()))
        << "a finished run leaves its output and nothing else";
    EXPECT_EQ(std::vector<std::string>{}, FolderNames(dir.file("tmp")));
}

TEST(TranscodeFilesTest, BackslashIsPartOfTheOutputNameAndMakesNoFolder) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    TempDir dir;
    ClipSpec spec;
    spec.container = "mp4";
    // The literal holds one backslash, an ordinary character in a Linux file name; code that took
    // it for a separator would need a folder named back.
    const std::string clip = MakeClip(dir.path(), "back\\slash", spec);
    ASSERT_FALSE(clip.empty());
    const ProgramResult run = RunProgram({VELQ_TRANSCODE, clip});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, ProbeClip(dir.file("back\\slash.mkv")).videoStreams);
    EXPECT_FALSE(std::filesystem::exists(dir.file("back")));
}

// The files run through the program's queue run, which relocates each source
// by how its task ended once the task is through.
TEST(TranscodeFilesTest, RunsThroughTheQueueRunWhichRelocatesEachSourceByItsOutcome) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    TempDir dir;
    ClipSpec spec;
    spec.container = "mp4";
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    const std::string damaged = dir.file("damaged.mp4");
    // This file exists but holds no media, so its task fails while there is still a source to
    // move.
    ASSERT_TRUE(WriteFile(damaged, "not a media file"));
    for (const char* folder : {"done", "failed", "tmp"}) ASSERT_TRUE(std::filesystem::create_directory(dir.file(folder)));
    // Both relocations are on with different targets, so a source sent to the wrong folder, or to
    // both, shows up in the exact listings below.
    const ProgramResult run = RunProgram(
        {VELQ_TRANSCODE, "--set", "overall.task.tempdir=" + dir.file("tmp/"), "--set", "overall.automation.relocInputs=1",
         "--set", "overall.automation.relocInputsPath=" + dir.file("done/"), "--set", "overall.automation.relocErrors=1",
         "--set", "overall.automation.relocErrorsPath=" + dir.file("failed/"), clip, damaged});
    EXPECT_EQ(1, run.exitCode) << "one of the two files failed";
    EXPECT_NE(std::string::npos, run.output.find(clip + " -> " + dir.file("clip.mkv"))) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(damaged + ": failed")) << run.output;
    EXPECT_EQ(std::vector<std::string>{"clip.mp4"}, FolderNames(dir.file("done")));
    EXPECT_EQ(std::vector<std::string>{"damaged.mp4"}, FolderNames(dir.file("failed")));
    EXPECT_EQ(1, ProbeClip(dir.file("clip.mkv")).videoStreams) << "the output stays where it was written";
}

// A multiplexer killed with the program while it writes: nothing under the
// final name, and a later start (never one while the run lives) removes
// what it left. The stand-in writes the start of a Matroska file, tells the
// test its process id and hangs, so the kill always lands while it writes.
TEST(TranscodeFilesTest, RunKilledWhileMultiplexingLeavesNoFinishedFileAndTheNextStartClearsUp) {
    VELQ_REQUIRE_TOOL("x264");
    TempDir dir;
    ClipSpec spec;
    spec.container = "mp4";
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    const std::string temp = dir.file("tmp/");
    ASSERT_TRUE(std::filesystem::create_directory(temp));
    const std::string started = dir.file("muxer.pid");
    const std::string muxer = dir.file("slow_mkvmerge_stand_in");
    // The script answers -V with a version, then skips its arguments up to -o and writes to the
    // name after it. It puts its process id in a .new file and renames that, so the test never
    // reads a half written number. exec keeps the same process id for sleep, so a kill sent to
    // that id hits the hanging process.
    ASSERT_TRUE(WriteFile(muxer, "#!/bin/sh\n"
                                 "if [ \"$1\" = -V ]; then echo 'mkvmerge v70.0.0 stand-in'; exit 0; fi\n"
                                 "while [ $# -gt 1 ] && [ \"$1\" != -o ]; do shift; done\n"
                                 "[ \"$1\" = -o ] || exit 2\n"
                                 "printf '\\032\\105\\337\\243' > \"$2\"\n"
                                 "head -c 200000 /dev/zero >> \"$2\"\n"
                                 "echo $$ > '" + started + ".new' && mv '" + started + ".new' '" + started + "'\n"
                                 "exec sleep 120\n"));
    ASSERT_EQ(0, chmod(muxer.c_str(), 0755));
    const std::string tempSetting = "overall.task.tempdir=" + temp;

    const pid_t run = StartProgram({VELQ_TRANSCODE, "--set", "muxer.matroska.path=" + muxer, "--set", tempSetting, clip});
    ASSERT_GT(run, 0);
    bool muxing = false;
    // Looks every 50 ms for at most 2400 rounds, about two minutes. waitpid with WNOHANG gives 0
    // while the run lives and its id once it has ended, so an early exit stops the wait at once.
    for (int waited = 0; waited < 120000 && !muxing; waited += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        muxing = std::filesystem::exists(started);
        if (!muxing && waitpid(run, nullptr, WNOHANG) == run) break;
    }
    if (!muxing) kill(run, SIGKILL);
    ASSERT_TRUE(muxing) << "the run never came to multiplex";
    const pid_t muxerPid = static_cast<pid_t>(std::stol(ReadFile(started)));
    const std::vector<std::string> leftovers = FolderNames(temp);
    EXPECT_FALSE(leftovers.empty()) << "the encoded stream waits in the temporary folder";

    // A second instance starting meanwhile leaves the live run's files alone.
    RunProgram({VELQ_TRANSCODE, "--set", tempSetting, dir.file("missing.mp4")});
    // The second instance shares the temporary folder but has only a missing file to work on, so
    // what is tested is the clearing at its start.
    EXPECT_EQ(leftovers, FolderNames(temp));
    EXPECT_EQ(1u, NamesStartingWith(dir.path(), ".clip.part-").size());

    // SIGKILL cannot be caught, so neither process gets to tidy up. The multiplexer needs its own
    // kill because it does not die with its parent, and only the run is this test's child to wait
    // for.
    kill(run, SIGKILL);
    kill(muxerPid, SIGKILL);
    waitpid(run, nullptr, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("clip.mkv"))) << "the unfinished file never takes the final name";
    EXPECT_EQ(1u, NamesStartingWith(dir.path(), ".clip.part-").size()) << "it stays marked unfinished";

    // The same command as the second instance above, but the first run is dead by now, so its
    // files must go.
    RunProgram({VELQ_TRANSCODE, "--set", tempSetting, dir.file("missing.mp4")});
    EXPECT_EQ(std::vector<std::string>{}, FolderNames(temp));
    EXPECT_EQ(std::vector<std::string>{}, NamesStartingWith(dir.path(), ".clip.part-"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("clip.mkv")));
}

}  // namespace
