// The queue run every program starts: its workers counted and bounded, one
// end reported, the wait that forgets them, and the exit code a run ends a
// program with. Tasks run in rename mode (each copies a small file), so they
// are done at once.
#include "core/run/queue_run.h"

#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/prefs/prefs.h"
#include "core/run/queue_loop.h"
#include "core/tasks/task_queue.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/rename_queue_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

class QueueRunTest : public RenameQueueTest {
protected:
    // Small files named after the run, so that no copy meets one of an earlier run.
    void QueueMany(int run, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string file = dir.path() + "/run" + std::to_string(run) + "_clip" + std::to_string(i) + ".mkv";
            WriteFile(file, "data");
            AppendTask(AllocTask(file.c_str()));
        }
    }
};

TEST_F(QueueRunTest, WorkersFollowTheSettingAndTheLastOneEndsTheRunOnce) {
    struct Case {
        const char* parallelize;
        int tasks, workers;
    } cases[] = {{"2", 6, 2}, {"1", 6, 1}, {"2", 1, 1}};
    int runs = 0;
    for (const Case& c : cases) {
        Set("overall.task.parallelize", c.parallelize);
        QueueMany(++runs, c.tasks);
        std::atomic<int> ends{0};
        std::atomic<int32_t> result{-100};
        std::atomic<int32_t> workersSeen{0};
        QueueRun run;
        run.readyTasks = CountReadyTasks();
        run.onEnd = [&](int32_t answer) {
            result = answer;
            workersSeen = GetEngineHost().parallelWorkers;
            ++ends;
        };
        ASSERT_EQ(0, StartQueueRun(run));
        EXPECT_EQ(-1, StartQueueRun(run)) << "an earlier run not waited for";
        EXPECT_EQ(1, WaitQueueRun(-1));
        EXPECT_EQ(1, ends.load()) << c.parallelize << " of " << c.tasks;
        EXPECT_EQ(QueueRunCompleted, result.load());
        EXPECT_EQ(c.workers, workersSeen.load()) << c.parallelize << " of " << c.tasks;
        EXPECT_EQ(c.tasks, GetEngineHost().stats.processedFiles);
        EXPECT_EQ(c.tasks, GetEngineHost().stats.tasksInRun);
        EXPECT_EQ(0, GetEngineHost().parallelWorkers);
        EXPECT_EQ(0, GetEngineHost().runningWorkers.load());
        EXPECT_EQ(-1, WaitQueueRun(0)) << "the ended run is forgotten";
        ResetTaskTable(TheEngineState());
    }
}

TEST(QueueRunExitCodeTest, ZeroOnlyForARunThatEndedWithNoTaskFailed) {
    struct Case {
        int32_t result;
        int32_t failedTasks;
        int code;
    } cases[] = {{QueueRunCompleted, 0, 0},           {QueueRunCompleted, 2, kExitRunFailed},
                 {QueueRunFailed, 0, kExitRunFailed}, {QueueRunStopped, 0, kExitRunFailed},
                 {QueueRunCancelled, 0, kExitRunFailed}};
    for (const Case& c : cases) {
        RunStats stats;
        stats.errorFiles = c.failedTasks;
        EXPECT_EQ(c.code, QueueRunExitCode(c.result, stats)) << c.result << " with " << c.failedTasks << " failed";
    }
}

}  // namespace
