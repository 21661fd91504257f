// What a task leaves behind and where its files go afterwards: removals touch
// only regular files the task made, and relocation only finished tasks' sources.
#include "core/files/file_moves.h"
#include "core/output/relocation.h"
#include "core/tasks/task.h"
#include "core/output/task_cleanup.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "tests/core/output_fixture.h"

#include <unistd.h>

#include <filesystem>

namespace {

struct RemovalCase {
    const char* what;
    bool removed;
};

class UnfinishedOutputTest : public OutputFilesTest {
protected:
    // The output for a case, made in the folder; the task's source is src.mkv.
    std::string Make(const std::string& what) {
        if (what == "made") return WriteFile(dir.file("out.mkv"), "partial") ? dir.file("out.mkv") : "";
        if (what == "nul") return "NUL";
        if (what == "devnull") return "/dev/null";
        if (what == "source") return dir.file("src.mkv");
        if (what == "sourceByAnotherName") return dir.file("./src.mkv");
        if (what == "linkToUserFile") {
            WriteFile(dir.file("user.mkv"), "user");
            symlink(dir.file("user.mkv").c_str(), dir.file("out.mkv").c_str());
            return dir.file("out.mkv");
        }
        if (what == "folder") {
            std::filesystem::create_directory(dir.file("out.mkv"));
            return dir.file("out.mkv");
        }
        return "";
    }
};

TEST_F(UnfinishedOutputTest, OnlyARegularFileThatIsNoInputIsRemoved) {
    const RemovalCase cases[] = {{"made", true},          {"nul", false},
                                 {"devnull", false},      {"source", false},
                                 {"sourceByAnotherName", false}, {"linkToUserFile", false},
                                 {"folder", false}};
    for (const RemovalCase& c : cases) {
        std::filesystem::remove_all(dir.file("out.mkv"));
        ASSERT_TRUE(WriteFile(dir.file("src.mkv"), "source"));
        Task* task = Queue(dir.file("src.mkv"));
        const std::string output = Make(c.what);
        EXPECT_EQ(c.removed ? 0 : -1, RemoveUnfinishedOutput(task, output)) << c.what;
        if (output != "NUL") {
            EXPECT_EQ(!c.removed, Exists(output)) << c.what;
        }
        EXPECT_EQ("source", ReadFile(dir.file("src.mkv"))) << c.what;
        task->Free();
    }
    EXPECT_TRUE(Exists("/dev/null"));
    EXPECT_EQ("user", ReadFile(dir.file("user.mkv")));
}

TEST_F(OutputFilesTest, PassLogFilesAndTheirCompanionsAreRemoved) {
    Task* task = Queue(dir.file("src.mkv"));
    TranscodeJob job;
    job.task = task;
    const std::string log = GetVariable(task, &job, "PassLogFile");
    ASSERT_EQ(0u, log.rfind(dir.path() + "/", 0));
    for (const char* companion : {"", ".temp", ".mbtree", "-0.log"}) ASSERT_TRUE(WriteFile(log + companion, "x"));
    ASSERT_TRUE(WriteFile(log + ".keep", "user"));
    DeletePassLogFiles(task, &job);
    for (const char* companion : {"", ".temp", ".mbtree", "-0.log"}) EXPECT_FALSE(Exists(log + companion)) << companion;
    EXPECT_TRUE(Exists(log + ".keep"));
}

TEST_F(OutputFilesTest, TempStreamsAreRemovedButNotTheUsersFilesInTheMuxList) {
    Task* task = Queue(dir.file("src.mkv"));
    TranscodeJob job;
    job.task = task;
    task->job = &job;
    const std::string temp = GetVariable(task, &job, "TempFile") + ".264";
    ASSERT_TRUE(WriteFile(temp, "stream"));
    ASSERT_TRUE(WriteFile(dir.file("src.mkv"), "source"));
    job.muxStreams[0].path = temp;
    job.muxStreams[1].path = dir.file("src.mkv");
    EXPECT_EQ(0, task->DeleteTempFiles(true));
    EXPECT_FALSE(Exists(temp));
    EXPECT_EQ("source", ReadFile(dir.file("src.mkv")));
    EXPECT_TRUE(job.muxStreams[1].path.empty());
    task->job = nullptr;
}

struct RelocationCase {
    const char* what;
    TaskState state;
    int inputs;  // relocInputs
    int errors;  // relocErrors
    bool sourceStays;
    bool sourceMoved;
};

void PrintTo(const RelocationCase& c, std::ostream* os) { *os << c.what; }

class RelocationTest : public OutputFilesTest, public ::testing::WithParamInterface<RelocationCase> {};

TEST_P(RelocationTest, SourcesOfSkippedOrStoppedTasksStayWhereTheyAre) {
    const RelocationCase& c = GetParam();
    std::filesystem::create_directory(dir.file("done"));
    std::filesystem::create_directory(dir.file("failed"));
    SetPrefInt("overall.automation.relocInputs", c.inputs);
    SetPrefString("overall.automation.relocInputsPath", dir.file("done").c_str());
    SetPrefInt("overall.automation.relocErrors", c.errors);
    SetPrefString("overall.automation.relocErrorsPath", dir.file("failed").c_str());
    ASSERT_TRUE(WriteFile(dir.file("src.mkv"), "source"));
    Task* task = Queue(dir.file("src.mkv"));
    task->state = c.state;

    StartRelocationThread(task).join();

    EXPECT_EQ(c.sourceStays, Exists(dir.file("src.mkv")));
    const char* folder = c.state == TaskState::Error ? "failed" : "done";
    EXPECT_EQ(c.sourceMoved, Exists(dir.file(std::string(folder) + "/src.mkv")));
}

INSTANTIATE_TEST_SUITE_P(
    States, RelocationTest,
    ::testing::Values(RelocationCase{"doneMoved", TaskState::Done, 1, 0, false, true},
                      RelocationCase{"doneDeleted", TaskState::Done, 3, 0, false, false},
                      RelocationCase{"errorMovedToErrors", TaskState::Error, 1, 1, false, true},
                      RelocationCase{"errorWithoutErrorMode", TaskState::Error, 3, 0, true, false},
                      RelocationCase{"skippedNotDeleted", TaskState::Skipped, 3, 3, true, false},
                      RelocationCase{"skippingNotMoved", TaskState::Skipping, 1, 1, true, false},
                      RelocationCase{"stoppedNotDeleted", TaskState::Stopping, 3, 3, true, false}),
    [](const ::testing::TestParamInfo<RelocationCase>& info) { return info.param.what; });

TEST_F(OutputFilesTest, OutputsAreRelocatedAndAMoveNeverReplacesAFileThere) {
    std::filesystem::create_directory(dir.file("outs"));
    SetPrefInt("overall.automation.relocOutputs", 1);
    SetPrefString("overall.automation.relocOutputsPath", dir.file("outs").c_str());
    ASSERT_TRUE(WriteFile(dir.file("a.mkv"), "new"));
    ASSERT_TRUE(WriteFile(dir.file("outs/a.mkv"), "earlier"));
    Task* task = Queue(dir.file("src.mkv"));
    task->state = TaskState::Done;
    SetString(&task->destFile, dir.file("a.mkv").c_str());
    RelocationThread(task);
    EXPECT_EQ("earlier", ReadFile(dir.file("outs/a.mkv")));
    EXPECT_EQ("new", ReadFile(dir.file("a.mkv")));
    bool logged = false;
    for (const std::string& line : host.Texts(HostEvent::LogLine))
        logged |= line.find("Unable to relocate " + dir.file("a.mkv")) != std::string::npos;
    EXPECT_TRUE(logged);

    std::filesystem::remove(dir.file("outs/a.mkv"));
    EXPECT_TRUE(MoveCopyDeleteFile(dir.file("a.mkv"), dir.file("outs"), 1));
    EXPECT_EQ("new", ReadFile(dir.file("outs/a.mkv")));
}

TEST_F(OutputFilesTest, CopyReplacesAndDeleteReportsWhatItCouldNotRemove) {
    ASSERT_TRUE(WriteFile(dir.file("a.mkv"), "new"));
    std::filesystem::create_directory(dir.file("outs"));
    ASSERT_TRUE(WriteFile(dir.file("outs/a.mkv"), "earlier"));
    EXPECT_TRUE(MoveCopyDeleteFile(dir.file("a.mkv"), dir.file("outs/"), 2));
    EXPECT_EQ("new", ReadFile(dir.file("outs/a.mkv")));
    EXPECT_EQ("new", ReadFile(dir.file("a.mkv")));
    EXPECT_TRUE(MoveCopyDeleteFile(dir.file("a.mkv"), "", 3));
    EXPECT_FALSE(Exists(dir.file("a.mkv")));
    EXPECT_FALSE(MoveCopyDeleteFile(dir.file("outs"), "", 3));
    EXPECT_TRUE(Exists(dir.file("outs")));
}

}  // namespace
