// Stop, pause and priority act on a running job's real child processes.
#include "core/job/task_control.h"

#include "core/job/audio_encoder.h"
#include "core/host/host_event.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <future>
#include <mutex>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A child's scheduling state letter from /proc ('T' while stopped).
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line reads "pid (name) state ...", and the name may itself hold spaces or brackets.
    // Searching for the last ')' skips it whole, and the state letter is two characters further
    // on.
    size_t close = text.rfind(')');
    // A process that has gone leaves the text empty and gives '?', which matches no wanted state.
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// Signals take effect a little after they are sent, so the state is polled for about a second, 100
// times 10 ms. The last state read is returned, so a failed expectation shows what the child was
// really doing.
char WaitForState(pid_t pid, char wanted) {
    for (int i = 0; i < 100 && ProcessState(pid) != wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ProcessState(pid);
}

// An encoder whose tool is a real child that does nothing for 30 seconds, long enough to be
// stopped, resumed and reprioritised.
struct SleepingEncoder : CAudioEncoder {
    SleepingEncoder() {
        CreateProcessObject(0);
        process->Run("sleep 30");
    }
};

class TaskControlTest : public ::testing::Test {
protected:
    // Links task and job by hand, with both encoders in use, because the functions under test
    // reach the child processes through task->job.
    void SetUp() override {
        task = AllocTask("/media/clip.mkv");
        ASSERT_NE(nullptr, task);
        ASSERT_EQ(0, AppendTask(task));
        job.task = task;
        job.audioOutputs = 2;
        job.audioEncoders[0] = &first;
        job.audioEncoders[1] = &second;
        task->job = &job;
        task->jobCount = 1;
    }
    void TearDown() override {
        job.audioEncoders[0] = job.audioEncoders[1] = nullptr;  // the fixture's, not the job's
        task->job = nullptr;
        task->jobCount = 0;
        task->Free();
    }
    Task* task = nullptr;
    TranscodeJob job;
    // Members are destroyed in reverse order, so the encoders go before job. TearDown must have
    // cleared the job's pointers by then, or its destructor would free them a second time.
    SleepingEncoder first, second;
};

// PauseTask is a toggle: the first call on an encoding task suspends it, and the second brings
// back the Encoding state and wakes the children. A child in sleep then shows 'S' again.
TEST_F(TaskControlTest, PauseSuspendsAndResumesTheChildren) {
    EXPECT_EQ(0, PauseTask(task)) << "a Ready task is left alone";
    EXPECT_EQ(TaskState::Ready, GetTaskState(task));
    SetTaskState(task, TaskState::Encoding);
    ASSERT_EQ(0, PauseTask(task));
    EXPECT_EQ(TaskState::Paused, GetTaskState(task));
    EXPECT_EQ('T', WaitForState(first.GetProcessId(), 'T'));
    EXPECT_EQ('T', WaitForState(second.GetProcessId(), 'T'));
    ASSERT_EQ(0, PauseTask(task));
    EXPECT_EQ(TaskState::Encoding, GetTaskState(task));
    EXPECT_EQ('S', WaitForState(first.GetProcessId(), 'S'));
    EXPECT_EQ(-1, PauseTask(nullptr));
}

TEST_F(TaskControlTest, PauseAndPriorityWaitWhileTheWorkerHoldsItsJob) {
    SetTaskState(task, TaskState::Encoding);
    // The mutex is recursive, so a call from this thread would simply enter. Both calls therefore
    // run on threads of their own, and launch::async makes sure they start at once instead of on
    // get().
    std::unique_lock<std::recursive_mutex> worker(job.mutex);  // as a worker replacing its tools
    auto paused = std::async(std::launch::async, [this] { return PauseTask(task); });
    auto lowered = std::async(std::launch::async, [this] { return SetTaskPriority(task, IdlePriorityClass); });
    EXPECT_EQ(std::future_status::timeout, paused.wait_for(std::chrono::milliseconds(200)));
    // No further wait is needed, as this call has already had the 200 ms above.
    EXPECT_EQ(std::future_status::timeout, lowered.wait_for(std::chrono::milliseconds(0)));
    // The state is unchanged, so PauseTask takes the lock before it touches the state, not just
    // before it signals the children.
    EXPECT_EQ(TaskState::Encoding, GetTaskState(task));
    // Must come before get(), which would otherwise wait for threads that wait for this lock.
    worker.unlock();
    EXPECT_EQ(0, paused.get());
    EXPECT_EQ(0, lowered.get());
    EXPECT_EQ(TaskState::Paused, GetTaskState(task));
    EXPECT_EQ(19, getpriority(PRIO_PROCESS, first.GetProcessId()));
    ASSERT_EQ(0, PauseTask(task));  // resumed, so the fixture's children end as they started
}

TEST_F(TaskControlTest, PriorityReachesEveryEncoderInUse) {
    job.audioOutputs = 1;  // the second encoder is not in use
    ASSERT_EQ(0, SetTaskPriority(task, IdlePriorityClass));
    EXPECT_EQ(19, getpriority(PRIO_PROCESS, first.GetProcessId()));
    // A child inherits its parent's nice value, so 0 here supposes that the tests themselves run
    // at normal priority.
    EXPECT_EQ(0, getpriority(PRIO_PROCESS, second.GetProcessId()));
    task->job = nullptr;
    EXPECT_EQ(-1, SetTaskPriority(task, IdlePriorityClass)) << "a missing job";
    EXPECT_EQ(-1, SetTaskPriority(nullptr, IdlePriorityClass));
}

// An error is recorded in either state, but it moves only the encoding task to Error. A stop
// already under way keeps its state, so the threads that watch for Stopping still see it.
TEST_F(TaskControlTest, StopAndErrors) {
    StopTask(task);
    EXPECT_EQ(TaskState::Stopping, GetTaskState(task));
    SetTaskError(TaskError(8), task);
    EXPECT_EQ(TaskError(8), task->error);
    EXPECT_EQ(TaskState::Stopping, GetTaskState(task)) << "a stopping task stays stopping";
    SetTaskState(task, TaskState::Encoding);
    SetTaskError(TaskError(19), task);
    EXPECT_EQ(TaskState::Error, GetTaskState(task));
    SetTaskError(TaskError::None, task);
    EXPECT_EQ(TaskError::None, task->error);
    SetTaskError(TaskError(3), nullptr);  // nothing to record on
}

}  // namespace
