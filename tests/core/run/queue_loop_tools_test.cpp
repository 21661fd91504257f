// Whole queues of lavfi clips run by the queue loop on one or two workers
// through the real sources, encoders and multiplexers: each task's final
// state, error and output, the host events in their order, the final
// message, and the progress figures while the queue runs.
#include "core/run/progress.h"
#include "core/run/queue_loop.h"
#include "core/job/task_control.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/queue_worker_tools_fixture.h"
#include "tests/core/run/queue_workers.h"
#include "tests/support/run_program.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

namespace {

// Asks for sound explicitly, since the tests look for an audio stream in the output; the picture
// and the container stay at ClipSpec's defaults.
ClipSpec ShortClip(double seconds = 1.0) {
    ClipSpec spec;
    spec.audio = true;
    spec.seconds = seconds;
    return spec;
}

// The task events of a run, as (event, task, queue index), in the order they came.
std::vector<std::tuple<HostEvent, intptr_t, intptr_t>> TaskEvents(const HostRecorder& host) {
    // Keeps just the start and finish events and drops the rest, so a test can compare a whole run
    // with one expected list. The order is that of the host's record, so with two workers the
    // pairs of different tasks may interleave.
    std::vector<std::tuple<HostEvent, intptr_t, intptr_t>> events;
    for (const RecordedEvent& e : host.All())
        if (e.event == HostEvent::TaskStarted || e.event == HostEvent::TaskFinished)
            events.emplace_back(e.event, e.first, e.second);
    return events;
}

// The position of the first event of that kind (with that text when given), or -1.
int PositionOf(const HostRecorder& host, HostEvent event, const char* text = nullptr) {
    // Positions count events of every kind, so those of two different kinds can be compared. A
    // missing event gives -1, which is less than any real position: before using the result on the
    // left of a less-than check, make sure the event was found.
    const std::vector<RecordedEvent> all = host.All();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].event == event && (!text || all[i].text == text)) return static_cast<int>(i);
    return -1;
}

// Fixture for queues that go through the real tools. It adds clip making and output naming to the
// base fixture, and the two must agree: the i-th queued clip is named "clip" plus i, and Output(i)
// builds the expected path from the same name.
class QueueLoopTools : public QueueWorkerTools {
protected:
    void TearDown() override {
        // The engine host is shared by the tests of the process, so a speed left in it by a
        // throttled test would reach the next one.
        GetEngineHost().encodingSpeed = 0.0f;
        QueueWorkerTools::TearDown();
    }
    // Clips name0, name1, ... queued as the task list queues them: Ready, not yet scanned.
    std::vector<Task*> QueueClips(int count, const ClipSpec& spec = ShortClip()) {
        std::vector<Task*> tasks;
        for (int i = 0; i < count; ++i) {
            Task* task = AllocTask(Clip("clip" + std::to_string(i), spec).c_str());
            // A fatal ASSERT can't be used here, because GoogleTest allows it only in functions
            // that return void.
            EXPECT_NE(nullptr, task);
            AppendTask(task);
            tasks.push_back(task);
        }
        return tasks;
    }
    // The name is appended without a slash, so the output folder's path has to end in one.
    std::string Output(int i) const { return out + "clip" + std::to_string(i) + ".mkv"; }
    // Returns the answer instead of skipping by itself: GTEST_SKIP leaves just the function it
    // stands in, so each test has to call it in its own body.
    static bool HaveTools() { return ToolAvailable("x264") && ToolAvailable("lame") && ToolAvailable("mkvmerge"); }
    std::string Text(const char* key) const { return CoreStrings().GetString(key, 0, key); }
};

TEST_F(QueueLoopTools, ThreeTasksOnOneWorkerWithRisingProgress) {
    if (!HaveTools()) GTEST_SKIP() << "x264, lame or mkvmerge missing";
    // Held to four times real time, each task runs long enough to be watched.
    Set("overall.generic.encodingSpeed", "4");
    const std::vector<Task*> tasks = QueueClips(3, ShortClip(2.0));
    std::atomic<bool> running{true};
    std::map<Task*, std::vector<float>> taskProgress;
    std::vector<float> queueProgress;
    // Polls the figures every 10 ms from a second thread while the queue runs. The two containers
    // need no lock because the main thread reads them after the join.
    std::thread watcher([&] {
        while (running) {
            for (Task* task : tasks) {
                const float p = UpdateTaskStats(task, true);
                // Zero readings, such as those of a task still waiting, are left out, so a
                // non-empty list shows that progress was really seen for that task.
                if (p > 0.0f) taskProgress[task].push_back(p);
            }
            queueProgress.push_back(GetQueueProgress(nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const int32_t result = RunQueue(0);
    // The flag must fall before the join, or the watcher would loop for ever.
    running = false;
    watcher.join();

    EXPECT_EQ(QueueRunCompleted, result);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TaskState::Done, tasks[i]->state);
        EXPECT_EQ(TaskError::None, tasks[i]->error);
        EXPECT_EQ(Output(i), tasks[i]->destFile.str());
        const ClipFacts facts = ProbeClip(Output(i));
        EXPECT_EQ(1, facts.videoStreams);
        EXPECT_EQ(1, facts.audioStreams);
        EXPECT_NEAR(2.0, facts.seconds, 0.3);
        EXPECT_FLOAT_EQ(100.0f, tasks[i]->progress);
        const std::vector<float>& seen = taskProgress[tasks[i]];
        EXPECT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
    // Equal neighbours count as sorted, so repeated readings of one value pass and a step
    // backwards fails.
    EXPECT_TRUE(std::is_sorted(queueProgress.begin(), queueProgress.end()));
    EXPECT_FLOAT_EQ(100.0f, GetQueueProgress(nullptr));

    // The indexes rise 0, 1, 2 because finished tasks keep their places in the queue here.
    const std::vector<std::tuple<HostEvent, intptr_t, intptr_t>> expected = {
        {HostEvent::TaskStarted, HostArg(tasks[0]), 0}, {HostEvent::TaskFinished, HostArg(tasks[0]), 0},
        {HostEvent::TaskStarted, HostArg(tasks[1]), 1}, {HostEvent::TaskFinished, HostArg(tasks[1]), 1},
        {HostEvent::TaskStarted, HostArg(tasks[2]), 2}, {HostEvent::TaskFinished, HostArg(tasks[2]), 2},
    };
    EXPECT_EQ(expected, TaskEvents(host));
    EXPECT_EQ(0, PositionOf(host, HostEvent::QueueRunStarting));
    EXPECT_LT(PositionOf(host, HostEvent::TaskFinished), PositionOf(host, HostEvent::QueueRunFinished));
    const RunStats& stats = GetEngineHost().stats;
    EXPECT_EQ(3, stats.processedFiles);
    EXPECT_EQ(3, stats.outputFiles);
    // Clips under 1 MB count 1 MB each.
    EXPECT_EQ(3, stats.decodedMB);
    const std::vector<std::string> messages = host.Texts(HostEvent::InfoMessage);
    ASSERT_EQ(1u, messages.size());
    // A find result of 0 means the message begins with this text; whatever follows it is left
    // open.
    EXPECT_EQ(0u, messages[0].find(Text("TRANSCODE_DONE") + "\n\n3 files written from 3 MB"));
}

TEST_F(QueueLoopTools, FourTasksOnTwoWorkers) {
    if (!HaveTools()) GTEST_SKIP() << "x264, lame or mkvmerge missing";
    const std::vector<Task*> tasks = QueueClips(4);
    const std::array<int32_t, 2> results = RunTwoWorkers();

    EXPECT_EQ(QueueRunCompleted, results[0]);
    EXPECT_EQ(QueueRunCompleted, results[1]);
    std::map<intptr_t, int> started, finished;
    // Two workers give no fixed order between tasks, so starts and finishes are counted for each
    // task instead of being compared with a list. A task without events reads as 0 from the map
    // and fails the check for 1.
    for (const auto& [event, task, index] : TaskEvents(host)) {
        auto& count = event == HostEvent::TaskStarted ? started : finished;
        ++count[task];
        // The index told during the run is compared with the task's place after it, which holds as
        // long as no task leaves the queue.
        EXPECT_EQ(GetTaskIndex(reinterpret_cast<Task*>(task)), index);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1, started[HostArg(tasks[i])]);
        EXPECT_EQ(1, finished[HostArg(tasks[i])]);
        EXPECT_EQ(TaskState::Done, tasks[i]->state);
        EXPECT_EQ(TaskError::None, tasks[i]->error);
        EXPECT_EQ(1, ProbeClip(Output(i)).videoStreams);
    }
    EXPECT_EQ(1u, host.Events(HostEvent::QueueRunFinished).size());
    EXPECT_EQ(4, GetEngineHost().stats.outputFiles);
    const std::vector<std::string> messages = host.Texts(HostEvent::InfoMessage);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0u, messages[0].find(Text("TRANSCODE_DONE") + "\n\n4 files written"));
}

TEST_F(QueueLoopTools, OneFailingTaskAmongGoodOnes) {
    if (!HaveTools()) GTEST_SKIP() << "x264, lame or mkvmerge missing";
    std::vector<Task*> tasks = QueueClips(2);
    const std::string broken = dir.file("broken.mkv");
    // The file exists but holds no media, so the task gets past the missing-source check and ends
    // with NoStreams.
    ASSERT_TRUE(WriteFile(broken, "not a clip at all"));
    Task* bad = AllocTask(broken.c_str());
    // Inserted at index 1, the queue becomes clip0, broken, clip1, so a good task still follows
    // the failing one and is announced with index 2.
    ASSERT_EQ(0, InsertTask(bad, 1));

    EXPECT_EQ(QueueRunFailed, RunQueue(0));
    EXPECT_EQ(TaskState::Done, tasks[0]->state);
    EXPECT_EQ(TaskState::Done, tasks[1]->state);
    EXPECT_EQ(1, ProbeClip(Output(0)).videoStreams);
    EXPECT_EQ(1, ProbeClip(Output(1)).videoStreams);
    EXPECT_EQ(TaskState::Error, bad->state);
    EXPECT_EQ(TaskError::NoStreams, bad->error);
    EXPECT_FALSE(FileExist((out + "broken.mkv").c_str()));
    const std::vector<std::tuple<HostEvent, intptr_t, intptr_t>> expected = {
        {HostEvent::TaskStarted, HostArg(tasks[0]), 0}, {HostEvent::TaskFinished, HostArg(tasks[0]), 0},
        {HostEvent::TaskStarted, HostArg(bad), 1},      {HostEvent::TaskFinished, HostArg(bad), 1},
        {HostEvent::TaskStarted, HostArg(tasks[1]), 2}, {HostEvent::TaskFinished, HostArg(tasks[1]), 2},
    };
    EXPECT_EQ(expected, TaskEvents(host));
    EXPECT_EQ(1, GetEngineHost().stats.errorFiles);
    EXPECT_EQ(2, GetEngineHost().stats.processedFiles);
    // The last task did well, yet the run did not.
    EXPECT_EQ(std::vector<std::string>{Text("TRANSCODE_FAIL")}, host.Texts(HostEvent::InfoMessage));
}

TEST_F(QueueLoopTools, StopInTheMiddleLeavesTheRestReady) {
    if (!HaveTools()) GTEST_SKIP() << "x264, lame or mkvmerge missing";
    // Held to real time, the first clip is still encoding when the stop comes.
    Set("overall.generic.encodingSpeed", "1");
    const std::vector<Task*> tasks = QueueClips(3, ShortClip(6.0));
    std::thread stopper([&] {
        // Waits for 10 percent, about 0.6 s into a 6 s clip at real time. The 200 rounds of 50 ms
        // cap the wait at some 10 s, so the thread ends even when no progress shows.
        for (int i = 0; i < 200 && UpdateTaskStats(tasks[0], false) < 10.0f; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        StopTask(nullptr);
    });
    EXPECT_EQ(QueueRunStopped, RunQueue(0));
    stopper.join();

    // A stopped task goes back to Ready without an error, and it still gets its finish event
    // below.
    EXPECT_EQ(TaskState::Ready, tasks[0]->state);
    EXPECT_EQ(TaskError::None, tasks[0]->error);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(TaskState::Ready, tasks[i]->state);
        EXPECT_FALSE(FileExist(Output(i).c_str()));
    }
    const std::vector<std::tuple<HostEvent, intptr_t, intptr_t>> expected = {
        {HostEvent::TaskStarted, HostArg(tasks[0]), 0}, {HostEvent::TaskFinished, HostArg(tasks[0]), 0}};
    EXPECT_EQ(expected, TaskEvents(host));
    // The interrupted task counts as skipped; the two that were not started are not counted.
    EXPECT_EQ(1, GetEngineHost().stats.skippedFiles);
    EXPECT_EQ(std::vector<std::string>{Text("TRANSCODE_INTERRUPTED")}, host.Texts(HostEvent::InfoMessage));
}

TEST_F(QueueLoopTools, BenchmarkLoopsRunTheTaskAgain) {
    if (!HaveTools()) GTEST_SKIP() << "x264, lame or mkvmerge missing";
    Set("overall.task.mode", "1");
    Set("overall.task.loops", "2");
    const std::vector<Task*> tasks = QueueClips(1);
    EXPECT_EQ(QueueRunCompleted, RunQueue(0));

    const std::vector<std::tuple<HostEvent, intptr_t, intptr_t>> expected = {
        {HostEvent::TaskStarted, HostArg(tasks[0]), 0}, {HostEvent::TaskFinished, HostArg(tasks[0]), 0},
        {HostEvent::TaskStarted, HostArg(tasks[0]), 0}, {HostEvent::TaskFinished, HostArg(tasks[0]), 0}};
    EXPECT_EQ(expected, TaskEvents(host));
    EXPECT_EQ(TaskState::Done, tasks[0]->state);
    EXPECT_EQ(TaskError::None, tasks[0]->error);
    // Counts runs, not tasks: one task looped twice gives 2.
    EXPECT_EQ(2, GetEngineHost().stats.processedFiles);
    // A benchmark keeps no file and reports through its own page, not a message.
    EXPECT_TRUE(FolderEntries(out).empty());
    EXPECT_TRUE(host.Texts(HostEvent::InfoMessage).empty());
}

TEST_F(QueueLoopTools, DemultiplexModeExtractsTheTracks) {
    // Needs FFmpeg alone, as nothing is encoded or multiplexed in this mode.
    VELQ_REQUIRE_TOOL("ffmpeg");
    Set("overall.task.mode", "2");
    Set("overall.demux.demuxer", "2");  // FFmpeg
    const std::vector<Task*> tasks = QueueClips(1);
    EXPECT_EQ(QueueRunCompleted, RunQueue(0));
    EXPECT_EQ(TaskState::Done, tasks[0]->state);
    EXPECT_EQ(1, GetEngineHost().stats.processedFiles);
    // Asks only that something was extracted; the names and number of the files are not pinned
    // down.
    EXPECT_FALSE(FolderEntries(out).empty());
}

TEST_F(QueueLoopTools, TestPhaseRunsAPieceBeforeTheWholeTask) {
    if (!HaveTools()) GTEST_SKIP() << "x264, lame or mkvmerge missing";
    Set("overall.task.testPhase", "2");
    Set("overall.task.testPhasePos", "0");
    Set("overall.task.testPhaseDuration", "500");
    const std::vector<Task*> tasks = QueueClips(1, ShortClip(2.0));
    EXPECT_EQ(QueueRunCompleted, RunQueue(0)) << "error " << static_cast<int>(tasks[0]->error);

    const int tested = PositionOf(host, HostEvent::StatusText, "test_phase");
    // Must come before the comparison, since a missing status would give -1 and pass it.
    ASSERT_GE(tested, 0);
    EXPECT_LT(tested, PositionOf(host, HostEvent::TaskStarted));
    // One start and one finish: the test piece raises no task events of its own.
    EXPECT_EQ(2u, TaskEvents(host).size());
    EXPECT_EQ(TaskState::Done, tasks[0]->state);
    // The test's piece is not kept; the task's own output is whole.
    EXPECT_EQ(std::vector<std::string>{"clip0.mkv"}, FolderEntries(out));
    // The length tells the whole output from a leftover piece: anything shorter than 1.7 s fails.
    EXPECT_NEAR(2.0, ProbeClip(Output(0)).seconds, 0.3);
}

}  // namespace
