// Rename mode: the source moved or copied to the name the template gives.
#include "core/tasks/task.h"
#include "tests/core/output_fixture.h"

#include <string>

namespace {

struct RenameCase {
    const char* format;
    bool copy;
    // A move makes the task follow its file, so clip.mkv becomes renamed.mkv. After a copy the
    // task keeps clip.mkv, and copied.mkv is just the result.
    const char* source;   // the task's file afterwards, in the folder
    bool originalStays;   // clip.mkv is still there
    TaskState state;
    int outputFiles;
};

TEST_F(OutputFilesTest, RenameModeMovesOrCopiesTheSourceToTheTemplateName) {
    const RenameCase cases[] = {
        {"renamed", false, "renamed.mkv", false, TaskState::Encoding, 1},
        {"copied", true, "clip.mkv", true, TaskState::Encoding, 1},
        {"clip", false, "clip.mkv", true, TaskState::Skipping, 0},  // its own name: left alone
    };
    for (const RenameCase& c : cases) {
        // The count belongs to the engine host and outlives a task. Without the reset the second
        // case would read 2 instead of 1.
        GetEngineHost().stats.outputFiles = 0;
        SetPrefString("overall.automation.fileNameFormat", c.format);
        SetPrefInt("overall.task.renameCopy", c.copy);
        const std::string source = dir.file("clip.mkv");
        // Written again for each case because the first one moves it away.
        ASSERT_TRUE(WriteFile(source, "media"));
        Task* task = Queue(source);
        task->state = TaskState::Encoding;
        // The skipped case returns 0 as well, so success does not mean that a file was made; the
        // state and the output count tell the two apart.
        EXPECT_EQ(0, task->RenameOrCopy()) << c.format;
        EXPECT_EQ(dir.file(c.source), task->source.str()) << c.format;
        // The format has no extension: "renamed" becomes renamed.mkv with the source's own.
        EXPECT_EQ("media", ReadFile(dir.file(std::string(c.format) + ".mkv"))) << c.format;
        EXPECT_EQ(c.originalStays, Exists(source)) << c.format;
        EXPECT_EQ(c.state, task->state) << c.format;
        EXPECT_EQ(c.outputFiles, GetEngineHost().stats.outputFiles) << c.format;
        task->Free();
    }
}

TEST_F(OutputFilesTest, RenameModeWithAMissingSourceFails) {
    SetPrefString("overall.automation.fileNameFormat", "renamed");
    // Nothing is written at this path. The failure must show in the return value, the error code
    // and the state alike.
    Task* task = Queue(dir.file("gone.mkv"));
    task->state = TaskState::Encoding;
    EXPECT_EQ(-1, task->RenameOrCopy());
    EXPECT_EQ(TaskError::SourceMissing, task->error);
    EXPECT_EQ(TaskState::Error, task->state);
}

}  // namespace
