// What a task leaves behind: removals touch only regular files the task made.
#include "core/files/file_moves.h"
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
        // The one output that may go: a regular file other than the source. A failed write gives
        // an empty path, as an unknown name does.
        if (what == "made") return WriteFile(dir.file("out.mkv"), "partial") ? dir.file("out.mkv") : "";
        if (what == "nul") return "NUL";
        if (what == "devnull") return "/dev/null";
        if (what == "source") return dir.file("src.mkv");
        // The text differs from the task's source but the file is the same, so comparing the paths
        // as strings would not protect it.
        if (what == "sourceByAnotherName") return dir.file("./src.mkv");
        if (what == "linkToUserFile") {
            WriteFile(dir.file("user.mkv"), "user");
            // The link takes the output's name while its target belongs to the user; neither may
            // be removed.
            symlink(dir.file("user.mkv").c_str(), dir.file("out.mkv").c_str());
            return dir.file("out.mkv");
        }
        if (what == "folder") {
            // An empty folder could be deleted by a plain filesystem remove, so the refusal has to
            // come from its type.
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
        // out.mkv may be left as a link or a folder by the case before, and the next one could not
        // be made over it. remove_all takes either, does not follow the link, and accepts a name
        // that is not there.
        std::filesystem::remove_all(dir.file("out.mkv"));
        ASSERT_TRUE(WriteFile(dir.file("src.mkv"), "source"));
        Task* task = Queue(dir.file("src.mkv"));
        const std::string output = Make(c.what);
        // A refusal is reported as -1, not passed over as success.
        EXPECT_EQ(c.removed ? 0 : -1, RemoveUnfinishedOutput(task, output)) << c.what;
        // "NUL" is no file here but would be read as a relative path, so its existence says
        // nothing. For the link, Exists looks at the link itself and not at its target.
        if (output != "NUL") {
            EXPECT_EQ(!c.removed, Exists(output)) << c.what;
        }
        EXPECT_EQ("source", ReadFile(dir.file("src.mkv"))) << c.what;
        task->Free();
    }
    // A process with enough rights could really unlink the device, so its survival is checked too.
    EXPECT_TRUE(Exists("/dev/null"));
    EXPECT_EQ("user", ReadFile(dir.file("user.mkv")));
}

TEST_F(OutputFilesTest, PassLogFilesAndTheirCompanionsAreRemoved) {
    Task* task = Queue(dir.file("src.mkv"));
    TranscodeJob job;
    job.task = task;
    const std::string log = GetVariable(task, &job, "PassLogFile");
    // rfind from position 0 matches only at the start. The log must lie in the temporary folder
    // the fixture set before anything is written under its name.
    ASSERT_EQ(0u, log.rfind(dir.path() + "/", 0));
    // The empty suffix is the log itself; the others are the companions removed with it.
    for (const char* companion : {"", ".temp", ".mbtree", "-0.log"}) ASSERT_TRUE(WriteFile(log + companion, "x"));
    // This name also begins with the log's path, so a removal of everything with that prefix would
    // take it.
    ASSERT_TRUE(WriteFile(log + ".keep", "user"));
    DeletePassLogFiles(task, &job);
    for (const char* companion : {"", ".temp", ".mbtree", "-0.log"}) EXPECT_FALSE(Exists(log + companion)) << companion;
    EXPECT_TRUE(Exists(log + ".keep"));
}

TEST_F(OutputFilesTest, TempStreamsAreRemovedButNotTheUsersFilesInTheMuxList) {
    Task* task = Queue(dir.file("src.mkv"));
    TranscodeJob job;
    job.task = task;
    // The task borrows a job that lives on this function's stack.
    task->job = &job;
    const std::string temp = GetVariable(task, &job, "TempFile") + ".264";
    ASSERT_TRUE(WriteFile(temp, "stream"));
    ASSERT_TRUE(WriteFile(dir.file("src.mkv"), "source"));
    // The mux list mixes a stream made under the task's temporary name with the user's own source,
    // and only the first may be deleted.
    job.muxStreams[0].path = temp;
    job.muxStreams[1].path = dir.file("src.mkv");
    EXPECT_EQ(0, task->DeleteTempFiles(true));
    EXPECT_FALSE(Exists(temp));
    EXPECT_EQ("source", ReadFile(dir.file("src.mkv")));
    // The entry is cleared even though its file stays on disk.
    EXPECT_TRUE(job.muxStreams[1].path.empty());
    // The fixture resets the task table after this function has returned and the job is gone, so
    // the pointer must be dropped first.
    task->job = nullptr;
}

}  // namespace
