// A worker whose thread the system refuses counts as ended at once, so the
// job run sees its pass fail; the refusal is no exception out of the run.
#include "core/threads/job_worker.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<int> routinesRun{0};

int CountRun(TranscodeJob*) {
    ++routinesRun;
    return 0;
}

// In a child without the right to make threads: 0 when the worker behaved, else the step that failed.
int RefusedWorkerSteps() {
    // Root passes the process limit: the child gives up root first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return 11;
    std::thread slot;
    JobWorker worker(slot);
    worker.Start(CountRun, nullptr, false);
    if (!worker.Exists()) return 1;
    if (!worker.Ended()) return 2;
    if (!worker.WaitEnded(0)) return 3;
    worker.Close();
    if (worker.Exists() || worker.Ended()) return 4;
    if (routinesRun != 0) return 5;
    return 0;
}

TEST(JobWorkerTest, AThreadTheSystemRefusesCountsAsARoutineThatReturnedAtOnce) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int steps = 20;  // an exception out of the worker
        try {
            steps = RefusedWorkerSteps();
        } catch (...) {
        }
        _exit(steps);  // _exit: no leak check, which would need a thread
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));

    // With threads to be had, the routine runs and the worker ends after it.
    std::thread slot;
    JobWorker worker(slot);
    worker.Start(CountRun, nullptr, false);
    EXPECT_TRUE(worker.WaitEnded(5000));
    worker.Close();
    EXPECT_EQ(1, routinesRun.load());
    EXPECT_FALSE(worker.Exists());
}

}  // namespace
