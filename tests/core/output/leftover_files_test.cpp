// What a start removes of the runs of ended processes: only files named as
// ours, of processes that are gone.
#include "core/output/leftover_files.h"

#include "core/job/unfinished_outputs.h"
#include "kzcommon/file_utils.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// The id of a process that has just ended (and been reaped).
long EndedPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

std::string Number(long value) { return std::to_string(value); }

TEST(UnfinishedNames, TemporaryNamesGiveTheirProcess) {
    const struct {
        const char* name;
        long pid;
    } cases[] = {
        {"kztemp12345abcdef012345.264", 12345},
        {"kztemp12345abcdef012345_1-2.wav", 12345},
        {"kzpass9123456789abc.log.mbtree", 9},
        {"kzpass9123456789abc.log-0.log", 9},
        {"kztemp0123456789ab", -1},            // twelve digits are the digest: no process id is left
        {"kztemp12a45abcdef012345.264", -1},   // the id is decimal
        {"kztemp12345abcdef012345x.264", -1},  // nothing of ours goes on that way
        {"kzstream.tmp", -1},
        {"other12345abcdef012345.264", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pid, TempNameOwner(c.name)) << c.name;
    EXPECT_EQ(-1, UnfinishedRecordOwner("kzpart12.txt"));
    EXPECT_EQ(12, UnfinishedRecordOwner(UnfinishedRecordName(12, 4)));
}

TEST(LeftoverFiles, OnlyOurFilesOfEndedProcessesGo) {
    TempDir dir;
    const std::string temp = dir.path() + "/tmp/";
    const std::string out = dir.path() + "/out/";
    ASSERT_EQ(0, MakeDir(temp.c_str()));
    ASSERT_EQ(0, MakeDir(out.c_str()));
    const std::string ended = Number(EndedPid());
    const std::string live = Number(getpid());
    ASSERT_FALSE(ProcessExists(std::stol(ended)));
    ASSERT_TRUE(ProcessExists(getpid()));
    ASSERT_TRUE(ProcessExists(1)) << "another user's process counts as live";

    const std::string endedPart = out + ".clip.part-" + ended + "-1.mkv";
    const std::string livePart = out + ".clip.part-" + live + "-1.mkv";
    const std::string gone[] = {
        temp + "kztemp" + ended + "0123456789ab.264",
        temp + "kzpass" + ended + "0123456789ab.log.mbtree",
        temp + "kzpart" + ended + "-1.txt",
        endedPart,
    };
    const std::string kept[] = {
        temp + "kztemp" + live + "0123456789ab.264",  // a live instance's
        temp + "kzpart" + live + "-1.txt",
        livePart,
        temp + "kzstream.tmp",                        // not named as ours
        temp + "notes" + ended + "0123456789ab.txt",
        out + "clip.part-" + ended + "-1.mkv",        // listed, but not an unfinished name
        out + ".clip.part-" + live + "-2.mkv",        // listed by the ended run, but another process's
    };
    for (const std::string& file : gone) ASSERT_TRUE(WriteFile(file, "x"));
    for (const std::string& file : kept) ASSERT_TRUE(WriteFile(file, "x"));
    ASSERT_TRUE(WriteFile(temp + "kzpart" + ended + "-1.txt",
                          endedPart + "\n" + out + "clip.part-" + ended + "-1.mkv\n" + kept[6] + "\n"));
    ASSERT_TRUE(WriteFile(temp + "kzpart" + live + "-1.txt", livePart + "\n"));
    // A folder of our name is no file of ours.
    ASSERT_EQ(0, MakeDir((temp + "kztemp" + ended + "0123456789ab.d").c_str()));

    EXPECT_EQ(4, RemoveLeftoversOfEndedRuns(temp));
    for (const std::string& file : gone) EXPECT_FALSE(FileExist(file.c_str())) << file;
    for (const std::string& file : kept) EXPECT_TRUE(FileExist(file.c_str())) << file;
    EXPECT_TRUE(IsDirectory((temp + "kztemp" + ended + "0123456789ab.d").c_str()));
    EXPECT_EQ(0, RemoveLeftoversOfEndedRuns(dir.file("missing/")));
}

}  // namespace
