// The queue loop over the real queue with the program's own preferences:
// tasks run in rename mode (each copies a small file of its own into the
// output folder, so it is done at once), skip flags, joins and cancelled
// runs; what the host is told and what RunQueue answers.
#include "core/run/queue_loop.h"

#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/output/source_folder.h"
#include "core/run/task_checks.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/queue_workers.h"
#include "tests/core/run/rename_queue_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each task start takes a little while, as a real one does, so that two workers overlap.
int32_t SlowStartCallback(int32_t code, intptr_t first, intptr_t second) {
    const int32_t answer = HostRecorder::Callback(code, first, second);
    if (static_cast<HostEvent>(code) == HostEvent::TaskStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    return answer;
}

// The user stops each task as soon as it is announced.
int32_t StopOnStartCallback(int32_t code, intptr_t first, intptr_t second) {
    const int32_t answer = HostRecorder::Callback(code, first, second);
    if (static_cast<HostEvent>(code) == HostEvent::TaskStarted && first)
        SetTaskState(reinterpret_cast<Task*>(first), TaskState::Stopping);
    return answer;
}

class QueueLoopTest : public RenameQueueTest {
protected:
    void SetUp() override {
        RenameQueueTest::SetUp();
        GetEngineHost().parallelWorkers = 1;
    }
    void TearDown() override {
        SetTaskScanner(nullptr);
        GetEngineHost().parallelWorkers = 0;
        RenameQueueTest::TearDown();
    }
    Task* Queue(const std::string& source) {
        Task* task = AllocTask(source.c_str());
        EXPECT_NE(nullptr, task);
        AppendTask(task);
        return task;
    }
    // Tasks of small files clip0.mkv, clip1.mkv, ...
    std::vector<Task*> QueueMany(int count) {
        std::vector<Task*> tasks;
        for (int i = 0; i < count; ++i) {
            const std::string file = dir.path() + "/clip" + std::to_string(i) + ".mkv";
            WriteFile(file, "data");
            tasks.push_back(Queue(file));
        }
        return tasks;
    }
    bool Copied(int i) const { return FileExist((out + "/clip" + std::to_string(i) + "_copy.mkv").c_str()) != 0; }
    std::vector<std::string> Messages() const { return host.Texts(HostEvent::InfoMessage); }
};

TEST_F(QueueLoopTest, TwoWorkersNeverTakeTheSameTask) {
    SetHostCallback(SlowStartCallback);
    const std::vector<Task*> tasks = QueueMany(100);
    const std::array<int32_t, 2> results = RunTwoWorkers();

    EXPECT_EQ(QueueRunCompleted, results[0]);
    EXPECT_EQ(QueueRunCompleted, results[1]);
    std::map<intptr_t, int> starts;
    for (const RecordedEvent& e : host.Events(HostEvent::TaskStarted)) ++starts[e.first];
    EXPECT_EQ(tasks.size(), starts.size());
    for (const auto& [task, count] : starts) EXPECT_EQ(1, count) << "task " << task;
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(TaskState::Done, tasks[i]->state);
        EXPECT_TRUE(Copied(static_cast<int>(i)));
    }
    EXPECT_EQ(100, GetEngineHost().stats.processedFiles);
    EXPECT_EQ(100, GetEngineHost().stats.outputFiles);
    // Exactly one worker ends the run.
    EXPECT_EQ(1u, host.Events(HostEvent::QueueRunFinished).size());
    EXPECT_EQ(std::vector<std::string>{"TRANSCODE_DONE"}, Messages());
}

TEST_F(QueueLoopTest, CancelledRunStartsNoTaskOnEitherWorker) {
    host.Answer(HostEvent::QueueRunStarting, kAnswerCancel);
    GetEngineHost().parallelWorkers = 2;
    QueueMany(3);
    int32_t second = 0;
    std::thread worker([&] { second = RunQueue(1); });
    EXPECT_EQ(QueueRunCancelled, RunQueue(0));
    worker.join();
    EXPECT_EQ(QueueRunCancelled, second);
    EXPECT_TRUE(host.Events(HostEvent::TaskStarted).empty());
    EXPECT_TRUE(host.Events(HostEvent::QueueRunFinished).empty());
}

TEST_F(QueueLoopTest, SkippedDoneAndRemovedTasks) {
    Set("overall.automation.autoTask", "1");
    std::vector<Task*> tasks = QueueMany(3);
    tasks[1]->flags |= TaskSkip;
    EXPECT_EQ(QueueRunCompleted, RunQueue(0));

    // The skipped task is announced without itself, by its place in the
    // queue, which the first task had left by then.
    const std::vector<RecordedEvent> started = host.Events(HostEvent::TaskStarted);
    ASSERT_EQ(3u, started.size());
    EXPECT_EQ(0, started[1].first);
    EXPECT_EQ(0, started[1].second);
    EXPECT_EQ(1, GetEngineHost().stats.skippedFiles);
    EXPECT_EQ(2, GetEngineHost().stats.processedFiles);
    // The done tasks left the queue, each removal told.
    EXPECT_EQ(2u, host.Events(HostEvent::QueueChanged).size());
    EXPECT_EQ(tasks[1], GetTask(0));
    EXPECT_EQ(nullptr, GetTask(1));
    // The automatic mode ends with the run only when it is interrupted.
    EXPECT_EQ(1, GetPrefInt("overall.automation.autoTask"));

    EXPECT_TRUE(Copied(0));
    EXPECT_FALSE(Copied(1));
    EXPECT_TRUE(Copied(2));

    // A task already done is not run again in the next run.
    Set("overall.automation.autoTask", "0");
    tasks[1]->flags &= ~TaskSkip;
    tasks[1]->state = TaskState::Done;
    host.Clear();
    EXPECT_EQ(QueueRunCompleted, RunQueue(0));
    EXPECT_TRUE(host.Events(HostEvent::TaskStarted).empty());
}

TEST_F(QueueLoopTest, FailedTaskMakesTheRunFailEvenWhenLaterOnesSucceed) {
    Task* missing = Queue(dir.path() + "/missing.mkv");
    Task* good = QueueMany(1).front();
    EXPECT_EQ(QueueRunFailed, RunQueue(0));
    EXPECT_EQ(TaskState::Error, missing->state);
    EXPECT_EQ(TaskError::SourceMissing, missing->error);
    EXPECT_EQ(TaskState::Done, good->state);
    EXPECT_TRUE(Copied(0));
    EXPECT_EQ(1, GetEngineHost().stats.errorFiles);
    EXPECT_EQ(1, GetEngineHost().stats.processedFiles);
    EXPECT_EQ(std::vector<std::string>{"TRANSCODE_FAIL"}, Messages());
}

TEST_F(QueueLoopTest, FailedTestPhaseEndsTheTaskBeforeItIsAnnounced) {
    Set("overall.task.mode", "0");
    Set("overall.task.testPhase", "2");
    Task* task = Queue(dir.path() + "/missing.mkv");
    EXPECT_EQ(QueueRunFailed, RunQueue(0));
    EXPECT_EQ(TaskState::Error, task->state);
    EXPECT_EQ(TaskError::SourceMissing, task->error);
    const std::vector<std::string> statuses = host.Texts(HostEvent::StatusText);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ("test_phase", statuses.front());
    EXPECT_TRUE(host.Events(HostEvent::TaskStarted).empty());
    EXPECT_TRUE(host.Events(HostEvent::AskYesNo).empty());
    EXPECT_EQ(1, GetEngineHost().stats.errorFiles);
}

TEST_F(QueueLoopTest, TaskStoppedAsItIsAnnouncedEndsTheRun) {
    SetHostCallback(StopOnStartCallback);
    std::vector<Task*> tasks = QueueMany(2);
    EXPECT_EQ(QueueRunStopped, RunQueue(0));
    // Not left Stopping: Ready, or Error when the scan of this probe-less build left its code.
    EXPECT_EQ(tasks[0]->error == TaskError::None ? TaskState::Ready : TaskState::Error, tasks[0]->state);
    EXPECT_EQ(TaskState::Ready, tasks[1]->state);
    EXPECT_FALSE(Copied(0));
    ASSERT_EQ(1u, host.Events(HostEvent::TaskStarted).size());
    ASSERT_EQ(1u, host.Events(HostEvent::TaskFinished).size());
    EXPECT_EQ(HostArg(tasks[0]), host.Events(HostEvent::TaskFinished)[0].first);
    EXPECT_EQ(std::vector<std::string>{"TRANSCODE_INTERRUPTED"}, Messages());
}

TEST_F(QueueLoopTest, JoinGroupRunsAsOneTask) {
    SetTaskScanner([](Task* task, int) {
        VideoStreamInfo video;
        video.width = 320;
        video.height = 240;
        video.fpsNum = 25;
        video.fpsDen = 1;
        task->videoStreams = {video};
        return 0;
    });
    std::vector<Task*> tasks = QueueMany(3);
    tasks[0]->group = tasks[1]->group = 4;
    EXPECT_EQ(QueueRunCompleted, RunQueue(0));
    const std::vector<RecordedEvent> started = host.Events(HostEvent::TaskStarted);
    ASSERT_EQ(2u, started.size());
    EXPECT_EQ(HostArg(tasks[0]), started[0].first);
    EXPECT_EQ(HostArg(tasks[2]), started[1].first);
    // The member takes the group's outcome and counts as done.
    EXPECT_EQ(TaskState::Done, tasks[1]->state);
    EXPECT_EQ(3, GetEngineHost().stats.processedFiles);
}

TEST_F(QueueLoopTest, FailedJoinCheckEndsTheRunAsFailed) {
    SetTaskScanner([](Task* task, int) {
        // The members of the group differ in picture size.
        VideoStreamInfo video;
        video.width = task->source.str()[std::string(task->source.str()).size() - 5] == '1' ? 320 : 640;
        video.height = 240;
        video.fpsNum = 25;
        video.fpsDen = 1;
        task->videoStreams = {video};
        return 0;
    });
    Set("overall.task.mode", "0");
    std::vector<Task*> tasks = QueueMany(3);
    tasks[0]->group = tasks[1]->group = 5;
    EXPECT_EQ(QueueRunFailed, RunQueue(0));
    EXPECT_EQ(TaskState::Error, tasks[0]->state);
    EXPECT_EQ(TaskState::Ready, tasks[2]->state);
    EXPECT_TRUE(host.Events(HostEvent::TaskStarted).empty());
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("TRANSCODE_FAIL", messages.back());
}

TEST_F(QueueLoopTest, FinishedSourcesAreRelocatedOneAfterAnother) {
    const std::string done = dir.path() + "/done";
    ASSERT_EQ(0, MakeDir(done.c_str()));
    Set("overall.automation.relocInputs", "1");  // move
    Set("overall.automation.relocInputsPath", done.c_str());
    QueueMany(3);
    EXPECT_EQ(QueueRunCompleted, RunQueue(0));
    // The run ends only after the last move.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "/clip" + std::to_string(i) + ".mkv";
        EXPECT_TRUE(FileExist((done + name).c_str())) << name;
        EXPECT_FALSE(FileExist((dir.path() + name).c_str())) << name;
        EXPECT_TRUE(Copied(i));
    }
    const std::vector<std::string> statuses = host.Texts(HostEvent::StatusText);
    // One for each task, and one while the run ends waiting for the last.
    EXPECT_EQ(4, std::count(statuses.begin(), statuses.end(), "relocating"));
}

TEST_F(QueueLoopTest, CommonSourceFolder) {
    struct Case {
        std::vector<std::string> files;
        int32_t expected;
    } const cases[] = {
        {{"C:\\a\\b\\x.avi", "C:\\a\\c\\y.avi"}, 5},
        {{"C:\\a\\b\\x.avi", "c:\\a\\b\\y.avi"}, 7},
        {{"/media/films/a/x.avi", "/media/films/b/y.avi"}, 13},
        {{"/ab/x.avi", "/ac/y.avi"}, 1},
        {{"/media/x.avi", "http://host/y.avi"}, 0},
        {{"http://host/x.avi", "/media/y.avi"}, 0},
        {{"x.avi", "y.avi"}, 0},
        {{"/media/one/x.avi"}, 11},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, CommonSourceLength(c.files)) << c.files.front();

    Set("overall.automation.dupDir", "1");
    QueueMany(2);
    EXPECT_EQ(QueueRunCompleted, RunQueue(0));
    EXPECT_EQ(static_cast<int32_t>(dir.path().size() + 1), TheEngineState().commonSourceLength);
}

}  // namespace
