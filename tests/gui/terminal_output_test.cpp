// What the terminal says of a task: its line when it ends and its progress line.
#include "core/tasks/task.h"
#include "gui/terminal_output.h"

#include <gtest/gtest.h>

namespace {

// The rows show which text wins. A given reason is used as it is; without one, a known error gets
// its words and number, and a code without words, such as 3, gets the number alone. A task that is
// neither done, failed nor skipped counts as stopped.
TEST(TerminalOutputTest, AFinishedTaskSaysItsOutputOrWhyItHasNone) {
    struct Case {
        TaskState state;
        TaskError error;
        const char* reason;
        const char* line;
    } cases[] = {
        {TaskState::Done, TaskError::None, "", "/a/clip.mp4 -> /a/clip.mkv"},
        {TaskState::Error, TaskError::Multiplexing, "Multiplexing failed", "/a/clip.mp4: failed: Multiplexing failed"},
        {TaskState::Error, TaskError::NoStreams, "",
         "/a/clip.mp4: failed: no audio or video stream can be read (error 17)"},
        {TaskState::Error, static_cast<TaskError>(3), "", "/a/clip.mp4: failed: error 3"},
        {TaskState::Skipped, TaskError::None, "", "/a/clip.mp4: skipped"},
        {TaskState::Ready, TaskError::None, "", "/a/clip.mp4: stopped"},
    };
    for (const Case& c : cases) {
        // A new task for each row, so no state or error carries over from the row before.
        Task task;
        SetString(&task.source, "/a/clip.mp4");
        SetString(&task.destFile, "/a/clip.mkv");
        task.state = c.state;
        task.error = c.error;
        EXPECT_EQ(c.line, TaskResultLine(task, c.reason));
    }
}

// Zero means unknown for both the speed and the time left, and an unknown part is left out
// together with its comma.
TEST(TerminalOutputTest, TheProgressLineGivesPercentFpsAndTimeLeftWhenKnown) {
    Task task;
    SetString(&task.source, "/a/clip.mp4");
    task.progress = 12.34f;
    EXPECT_EQ("/a/clip.mp4: 12.3%", TerminalProgressText(task, 0));
    task.videoProgress.fps = 249.6f;
    EXPECT_EQ("/a/clip.mp4: 12.3%, 250 fps, 0:07 left", TerminalProgressText(task, 7));
    // Hours appear only when needed, and minutes are then padded: 3665 = 3600 + 60 + 5 gives
    // 1:01:05, while 7 seconds gives 0:07. The speed is rounded, so 249.6 reads 250.
    EXPECT_EQ("/a/clip.mp4: 12.3%, 250 fps, 1:01:05 left", TerminalProgressText(task, 3665));
}

}  // namespace
