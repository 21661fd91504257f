// Progress of tasks and of the queue run, the statistics of a running task
// and the resource figures, on real queue tasks, real files and real children.
#include "core/run/progress.h"

#include "core/job/audio_encoder.h"
#include "core/job/audio_source.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/video_source.h"
#include "kzcommon/value_utils.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Puts known positions, durations, bitrates and file sizes into queue tasks and checks the
// percentages, statistics and resource figures worked out from them. Queue makes a task and
// GiveJob attaches a job that is never run; a test may lend that job sources or encoders of its
// own. Progress figures are kept for about 100 ms per task, so a test that changes its input waits
// before it expects a new figure. The task table and the run statistics are global, so the fixture
// resets them around each test. The last test swaps jobs on a second thread while the main thread
// reads.
constexpr float kPercentTolerance = 0.01f;

// The length must be exact, because the tests work out bitrates from the size of the output file.
void WriteBytes(const std::string& path, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'x');
}

// An encoder with a real child that does nothing but stay alive, well beyond the checks that need
// a running tool. The process object has to exist before Run can be called on it.
struct SleepingEncoder : CAudioEncoder {
    SleepingEncoder() {
        CreateProcessObject(0);
        process->Run("sleep 30");
    }
};

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEngineState(TheEngineState());
        GetEngineHost().stats = RunStats();
    }
    void TearDown() override {
        // Tasks let go of their jobs first, so that no task points at a job once the jobs are
        // destroyed below.
        for (Task* task : tasks) SetTaskJob(task, nullptr);
        // The tools the tests lend their jobs are the tests' own.
        for (auto& job : jobs) {
            // The lent objects are locals of the test body and already gone here, so the job's
            // destructor must not find them. Just these slots are cleared; a test that lends a
            // tool in another slot has to extend this.
            job->videoSource = nullptr;
            job->audioSources[0] = nullptr;
            job->audioEncoders[0] = nullptr;
        }
        jobs.clear();
        ResetTaskTable(TheEngineState());
        GetEngineHost().stats = RunStats();
    }
    // The path is a made-up name numbered by the tasks queued so far, and the file need not exist.
    // Group 0 is a task that belongs to no join group.
    Task* Queue(TaskState state, int group = 0) {
        Task* task = AllocTask(("/media/clip" + std::to_string(tasks.size()) + ".mkv").c_str());
        EXPECT_NE(nullptr, task);
        AppendTask(task);
        task->state = state;
        task->group = group;
        tasks.push_back(task);
        return task;
    }
    // A job for the task, as the task run gives it one.
    TranscodeJob& GiveJob(Task* task) {
        // Held by pointer so that a job keeps its address when the vector grows; the tasks store
        // that address.
        jobs.push_back(std::make_unique<TranscodeJob>(0));
        TranscodeJob& job = *jobs.back();
        job.task = task;
        SetTaskJob(task, &job);
        // Holds for one call per task, so do not give the same task a second job.
        EXPECT_EQ(1, task->jobCount) << "the run's one job is counted";
        return job;
    }
    static void WaitPastCache() { std::this_thread::sleep_for(std::chrono::milliseconds(110)); }

    std::vector<Task*> tasks;
    std::vector<std::unique_ptr<TranscodeJob>> jobs;
    TempDir dir;
};

TEST_F(ProgressTest, TaskProgressFromPositionAndDuration) {
    // Positions are in seconds and durations in milliseconds: 30 s of 120000 ms is 25 %. 150 s
    // would be 125 % and is capped at 100, and a duration of 0 gives 0.
    struct Case {
        const char* name;
        TaskState state;
        int kind;
        float position;
        int64_t duration;
        float expected;
    } const cases[] = {
        {"video a quarter in", TaskState::Encoding, ProgressVideo, 30.0f, 120000, 25.0f},
        {"audio a quarter in", TaskState::Encoding, ProgressAudio, 30.0f, 120000, 25.0f},
        {"paused still counts", TaskState::Paused, ProgressVideo, 60.0f, 120000, 50.0f},
        {"past the end is capped", TaskState::Encoding, ProgressVideo, 150.0f, 120000, 100.0f},
        {"audio without duration", TaskState::Encoding, ProgressAudio, 30.0f, 0, 0.0f},
        {"not running", TaskState::Ready, ProgressVideo, 30.0f, 120000, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new task for each case, since a cached figure of the previous case would otherwise be
        // returned.
        Task* task = Queue(c.state);
        GiveJob(task);
        task->videoProgress.position = task->audioProgress.position = c.position;
        task->videoProgress.duration = task->audioProgress.duration = c.duration;
        EXPECT_NEAR(c.expected, task->GetProgress(c.kind), kPercentTolerance);
    }
    Task* idle = Queue(TaskState::Encoding);
    // Without a job the answer is -1, which sets it apart from a job that stands at 0 %.
    EXPECT_EQ(-1.0f, idle->GetProgress(ProgressVideo));
}

TEST_F(ProgressTest, EachTaskKeepsItsOwnCacheForAHundredMilliseconds) {
    Task* first = Queue(TaskState::Encoding);
    Task* second = Queue(TaskState::Encoding);
    GiveJob(first);
    GiveJob(second);
    first->videoProgress.duration = second->videoProgress.duration = 100000;
    first->videoProgress.position = 10.0f;
    second->videoProgress.position = 80.0f;
    EXPECT_NEAR(10.0f, first->GetProgress(ProgressVideo), kPercentTolerance);
    // Another task asked at once gets its own figure, not the first one's.
    EXPECT_NEAR(80.0f, second->GetProgress(ProgressVideo), kPercentTolerance);
    // The position has moved, but the second question comes within the 100 ms and still gets 10.
    // The new figure shows after the wait.
    first->videoProgress.position = 20.0f;
    EXPECT_NEAR(10.0f, first->GetProgress(ProgressVideo), kPercentTolerance);
    WaitPastCache();
    EXPECT_NEAR(20.0f, first->GetProgress(ProgressVideo), kPercentTolerance);
}

TEST_F(ProgressTest, QueueProgressCountsFinishedTasksPassesAndJoinGroups) {
    GetEngineHost().stats.processedFiles = 3;
    Queue(TaskState::Done);
    Task* running = Queue(TaskState::Encoding);
    Queue(TaskState::Ready);
    Queue(TaskState::Ready);
    TranscodeJob& job = GiveJob(running);
    job.pass = 1;
    job.passes = 2;
    running->progress = 50.0f;
    // Finished tasks come from processedFiles, not from the Done task in the table, so the total
    // is 3 + 1 running + 2 ready = 6. Half of the first of two passes is 0.5 / 2 = 0.25 of a task,
    // which makes 3.25 / 6 or about 54.17 %.
    EXPECT_NEAR((3 + 0.25f) * 100 / 6, GetQueueProgress(nullptr), kPercentTolerance);
    EXPECT_NEAR((3 + 0.25f) * 100 / 6, GetQueueProgress(running), kPercentTolerance);

    // Three members of a join group are one entry.
    Queue(TaskState::Ready, 7);
    Queue(TaskState::Ready, 7);
    Queue(TaskState::Ready, 7);
    // The group adds one entry to the total, 6 + 1 = 7, and the figure drops to about 46.43 %.
    EXPECT_NEAR((3 + 0.25f) * 100 / 7, GetQueueProgress(nullptr), kPercentTolerance);
}

TEST_F(ProgressTest, QueueProgressBetweenTasksAndAfterTheRun) {
    GetEngineHost().stats.processedFiles = 1;
    Queue(TaskState::Done);
    Task* next = Queue(TaskState::Encoding);
    Queue(TaskState::Ready);
    // The next task was taken but its job is not made yet: the run is a third through, not at 0.
    EXPECT_NEAR(100.0f / 3, GetQueueProgress(nullptr), kPercentTolerance);
    next->state = TaskState::Done;
    // The last task queued is the one that was still Ready; with it done nothing remains and 3 of
    // 3 is 100 %.
    tasks.back()->state = TaskState::Done;
    GetEngineHost().stats.processedFiles = 3;
    EXPECT_NEAR(100.0f, GetQueueProgress(nullptr), kPercentTolerance);
}

TEST_F(ProgressTest, DetailedVideoStatsBitratesThroughputAndEstimates) {
    Task* task = Queue(TaskState::Encoding);
    TranscodeJob& job = GiveJob(task);
    CVideoSource source;
    job.videoSource = &source;
    // The audio has an output file of its own, so its bitrate is measured apart from the video's.
    job.separateAudio = true;
    job.audioOutputFiles[0] = dir.path() + "/audio.mp3";
    job.outputFile = dir.path() + "/video.264";
    WriteBytes(job.audioOutputFiles[0], 1000000);
    WriteBytes(job.outputFile, 3000000);
    // Four seconds of run time, the base for throughput, speed and remaining time below.
    task->startTime = GetTime() - 4000;
    task->audioProgress.position = 60.0f;
    task->videoProgress.position = 60.0f;
    task->videoProgress.duration = 240000;
    task->videoProgress.frames = 1500;
    task->videoProgress.videoData = 8000;  // KB handed to the encoder
    task->videoProgress.videoBitrate = 400;
    task->videoProgress.audioBitrate = 128;

    const float p = UpdateTaskStats(task, true);
    EXPECT_NEAR(25.0f, p, kPercentTolerance);
    EXPECT_NEAR(25.0f, task->progress, kPercentTolerance);
    // 1 000 000 bytes over 60 s: 1 000 000 / 7500 = 133, rounded up to 136 kbit/s.
    EXPECT_EQ(136, task->videoProgress.audioBitrate);
    // 1 000 000 / 1024 is 976.56, cut to whole KB.
    EXPECT_EQ(976, task->audioProgress.outputKB);
    // 3 000 000 / 7500 = 400 kbit/s.
    EXPECT_EQ(400, task->videoProgress.videoBitrate);
    // 8000 KB in 4 s is 2000 KB/s, not twice that.
    const int32_t throughput = GetEngineHost().stats.throughput;
    // Time passes between setting the start and the update, so the rate can only fall below 2000;
    // 1600 allows for 5 s.
    EXPECT_GE(throughput, 1600);
    EXPECT_LE(throughput, 2000);
    // The estimate uses the bitrates from before the update: (400 + 128) / 8 KB/s over 240 s.
    EXPECT_EQ(66 * 240, task->videoProgress.estimatedSize);
    EXPECT_NEAR(60.0f / 4, task->videoProgress.speed, 0.5f);
    // Three quarters left of about 4 s spent on a quarter.
    EXPECT_NEAR(12, GetEngineHost().stats.remainingTime, 1);
}

TEST_F(ProgressTest, NoEstimateForThreeHoursOrMore) {
    Task* task = Queue(TaskState::Encoding);
    TranscodeJob& job = GiveJob(task);
    CVideoSource source;
    job.videoSource = &source;
    task->startTime = GetTime() - 2000;
    task->videoProgress.position = 3600.0f;
    // Exactly three hours, the first duration that gets no estimate. The 55 set below is a marker
    // that must survive the update.
    task->videoProgress.duration = 10800000;
    task->videoProgress.videoBitrate = 800;
    task->videoProgress.estimatedSize = 55;
    UpdateTaskStats(task, true);
    EXPECT_EQ(55, task->videoProgress.estimatedSize);
}

TEST_F(ProgressTest, DetailedAudioStatsWithoutVideo) {
    Task* task = Queue(TaskState::Encoding);
    TranscodeJob& job = GiveJob(task);
    CAudioSource source;
    source.position = 4096000;
    // The frame count divides by this value, so the first update has to cope with 0; the second,
    // with 4, yields a count.
    source.header.blockAlign = 0;  // a source whose header is not read yet
    job.audioSources[0] = &source;
    job.audioOutputFiles[0] = dir.path() + "/audio.mp3";
    WriteBytes(job.audioOutputFiles[0], 1000000);
    task->startTime = GetTime() - 2000;
    task->audioProgress.position = 60.0f;
    task->audioProgress.duration = 120000;

    EXPECT_NEAR(50.0f, UpdateTaskStats(task, true), kPercentTolerance);
    EXPECT_EQ(136, task->audioProgress.bitrate);
    // 136 * 120 / 8 = 2040 KB, worked out with the bitrate just measured, unlike the video
    // estimate.
    EXPECT_EQ(136 * 120 / 8, task->audioProgress.estimatedSize);
    // 4 096 000 bytes in about 2 s: about 2000 KB/s.
    EXPECT_NEAR(2000, GetEngineHost().stats.throughput, 200);
    source.header.blockAlign = 4;
    // Lets the figures of the first update expire, so that the new block size is taken into
    // account.
    WaitPastCache();
    UpdateTaskStats(task, true);
    EXPECT_EQ(4096000 / 4 / 125, task->audioProgress.frames);
}

TEST_F(ProgressTest, ResourceFiguresCountRunningTools) {
    // With no tool running the answer is -1, not 0, which a running but idle tool may give.
    EXPECT_EQ(-1.0f, GetResourceUsage(ResourceDecoderCpu));
    EXPECT_EQ(-1.0f, GetResourceUsage(ResourceEncoderCpu));
    const float ownMemory = GetResourceUsage(ResourceMemoryUsed);
    EXPECT_GT(ownMemory, 1.0f);
    EXPECT_GT(GetResourceUsage(ResourceMemoryFree), 1.0f);
    EXPECT_GE(GetResourceUsage(ResourceTotalCpu), 0.0f);

    Task* task = Queue(TaskState::Encoding);
    TranscodeJob& job = GiveJob(task);
    SleepingEncoder encoder;
    job.audioEncoders[0] = &encoder;
    job.phase = JobEncoding;
    EXPECT_GE(GetResourceUsage(ResourceEncoderCpu), 0.0f);
    EXPECT_EQ(-1.0f, GetResourceUsage(ResourceDecoderCpu));
    // Half is enough, because this process's own memory can shift between the two readings.
    EXPECT_GT(GetResourceUsage(ResourceMemoryUsed), ownMemory * 0.5f);
    // A job being shut down is not looked at.
    job.phase = JobFinished;
    // The encoder is still attached and its child still sleeps; the phase alone turns the figure
    // to -1.
    EXPECT_EQ(-1.0f, GetResourceUsage(ResourceEncoderCpu));
}

// One thread attaches, detaches and destroys 300 jobs while the other keeps asking for figures.
// The values are ignored: a reader that touches a destroyed job would show as a crash or in a
// memory checker.
TEST_F(ProgressTest, ReadersNeverMeetAJobBeingDestroyed) {
    Task* task = Queue(TaskState::Encoding);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            // Not made by GiveJob, whose jobs live until TearDown; here they must die while the
            // reads go on.
            auto job = std::make_unique<TranscodeJob>(0);
            job->task = task;
            task->startTime = GetTime() - 1500;
            SetTaskJob(task, job.get());
            std::this_thread::yield();
            // Must come before the reset: once the task has let go of the job, readers can no
            // longer reach it through the task.
            SetTaskJob(task, nullptr);
            job.reset();
        }
        done = true;
    });
    int reads = 0;
    while (!done) {
        UpdateTaskStats(nullptr, true);
        UpdateTaskStats(task, false);
        GetQueueProgress(nullptr);
        GetResourceUsage(ResourceMemoryUsed);
        ++reads;
    }
    // The thread uses locals of this test, so it has to end before they go out of scope.
    worker.join();
    // Fails if the worker was through before the first read, as nothing would have been tested
    // then.
    EXPECT_GT(reads, 0);
}

}  // namespace
