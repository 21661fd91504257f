// Where a finished task's source and outputs go: moved, copied or deleted by
// the task's end state, never over a file already there.
#include "core/output/relocation.h"

#include "core/tasks/task.h"
#include "tests/core/output_fixture.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace {

// Relocation modes as the cases use them: 0 leaves a file alone, 1 moves it and 3 deletes it. When
// sourceStays and sourceMoved are both false, the source has been deleted.
struct RelocationCase {
    const char* what;
    TaskState state;
    int inputs;  // relocInputs
    int errors;  // relocErrors
    bool sourceStays;
    bool sourceMoved;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RelocationCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RelocationCase& c, std::ostream* os) { *os << c.what; }

class RelocationTest : public OutputFilesTest, public ::testing::WithParamInterface<RelocationCase> {};

TEST_P(RelocationTest, SourcesOfSkippedOrStoppedTasksStayWhereTheyAre) {
    const RelocationCase& c = GetParam();
    // Both target folders exist in all cases, so a source that stays put does so because of its
    // task's state and not for want of a folder.
    std::filesystem::create_directory(dir.file("done"));
    std::filesystem::create_directory(dir.file("failed"));
    SetPrefInt("overall.automation.relocInputs", c.inputs);
    SetPrefString("overall.automation.relocInputsPath", dir.file("done").c_str());
    SetPrefInt("overall.automation.relocErrors", c.errors);
    SetPrefString("overall.automation.relocErrorsPath", dir.file("failed").c_str());
    ASSERT_TRUE(WriteFile(dir.file("src.mkv"), "source"));
    Task* task = Queue(dir.file("src.mkv"));
    task->state = c.state;

    // The join makes the moves and deletions finish before the folder is looked at.
    StartRelocationThread(task).join();

    EXPECT_EQ(c.sourceStays, Exists(dir.file("src.mkv")));
    // Only a failed task is looked for in "failed". For errorMovedToErrors, src.mkv must be gone
    // from the folder and present as failed/src.mkv.
    const char* folder = c.state == TaskState::Error ? "failed" : "done";
    EXPECT_EQ(c.sourceMoved, Exists(dir.file(std::string(folder) + "/src.mkv")));
}

// errorWithoutErrorMode has inputs 3 and errors 0 and keeps its source: the input mode is no
// fallback for a failed task. The lambda's names become parts of test names, so they must be
// unique and hold only letters, digits and underscores.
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
    // Called directly, the relocation runs on this thread and is done when the call returns.
    RelocationThread(task);
    // A refused move leaves both files whole: "earlier" at the target and "new" at the output's
    // own place.
    EXPECT_EQ("earlier", ReadFile(dir.file("outs/a.mkv")));
    EXPECT_EQ("new", ReadFile(dir.file("a.mkv")));
    bool logged = false;
    // Other log lines may come too, so the recorded ones are searched for the message with the
    // output's full path.
    for (const std::string& line : host.Texts(HostEvent::LogLine))
        logged |= line.find("Unable to relocate " + dir.file("a.mkv")) != std::string::npos;
    EXPECT_TRUE(logged);

    // With the name free again the same move succeeds, which ties the refusal above to the file
    // that was there.
    std::filesystem::remove(dir.file("outs/a.mkv"));
    EXPECT_TRUE(MoveCopyDeleteFile(dir.file("a.mkv"), dir.file("outs"), 1));
    EXPECT_EQ("new", ReadFile(dir.file("outs/a.mkv")));
}

TEST_F(OutputFilesTest, CopyReplacesAndDeleteReportsWhatItCouldNotRemove) {
    ASSERT_TRUE(WriteFile(dir.file("a.mkv"), "new"));
    std::filesystem::create_directory(dir.file("outs"));
    ASSERT_TRUE(WriteFile(dir.file("outs/a.mkv"), "earlier"));
    // Mode 2 copies and, unlike a move, overwrites the target. The folder may be given with a
    // closing slash, as here, or without one.
    EXPECT_TRUE(MoveCopyDeleteFile(dir.file("a.mkv"), dir.file("outs/"), 2));
    EXPECT_EQ("new", ReadFile(dir.file("outs/a.mkv")));
    EXPECT_EQ("new", ReadFile(dir.file("a.mkv")));
    // Deleting needs no target, so the folder is empty.
    EXPECT_TRUE(MoveCopyDeleteFile(dir.file("a.mkv"), "", 3));
    EXPECT_FALSE(Exists(dir.file("a.mkv")));
    // The folder still holds the copied a.mkv. The delete has to return false and leave it there.
    EXPECT_FALSE(MoveCopyDeleteFile(dir.file("outs"), "", 3));
    EXPECT_TRUE(Exists(dir.file("outs")));
}

}  // namespace
