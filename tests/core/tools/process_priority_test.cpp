// The process's priority class and the worker threads' nice values, from the preference.
#include "core/tools/process_priority.h"

#include "core/host/engine_host.h"
#include "tests/core/job/output_picture_fixture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <utility>

namespace {

TEST_F(OutputPicture, ProcessPriorityClasses) {
    // Preferences 2 and 3 share a class here, although they give different nice values to a worker
    // thread in the test below.
    const std::pair<int, uint32_t> cases[] = {{1, 0x40}, {2, 0x4000}, {3, 0x4000}, {4, 0x20}, {5, 0x8000}};
    for (const auto& [pref, priorityClass] : cases) {
        SetPrefInt("overall.generic.priority", pref);
        EXPECT_EQ(priorityClass, GetProcessPriorityClass()) << pref;
    }
    // Preference 0 leaves the choice to the processor count: 4 processors give the class of
    // preference 4, and 2 processors that of preferences 2 and 3.
    SetPrefInt("overall.generic.priority", 0);
    GetEngineHost().processorCount = 4;
    EXPECT_EQ(0x20u, GetProcessPriorityClass());
    GetEngineHost().processorCount = 2;
    EXPECT_EQ(0x4000u, GetProcessPriorityClass());
}

// The nice value a fresh thread ends with after the preference is applied to it.
int NiceAfterApplying(int pref) {
    SetPrefInt("overall.generic.priority", pref);
    // Two promises hold the worker in place: the first hands over its thread number, the second
    // keeps it alive until both nice values are read. A finished thread would have no priority to
    // query.
    std::promise<pid_t> started;
    std::promise<void> checked;
    std::thread worker([&] {
        started.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
        checked.get_future().wait();
    });
    const pid_t tid = started.get_future().get();
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    // On Linux a nice value belongs to a single thread, so the call gets the kernel's thread
    // number and not the process number.
    const int rc = SetThreadPriorityFromPrefs(tid);
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    checked.set_value();
    worker.join();
    EXPECT_EQ(0, rc) << pref;
    // The difference is returned because a new thread inherits the nice value of its creator.
    return nice - base;
}

TEST_F(OutputPicture, ThreadPriorityLowersOnlyTheWorker) {
    // Nice values stop at 19. From a start of 5, the lowest setting would give a difference of 14
    // and not 19.
    if (getpriority(PRIO_PROCESS, 0) != 0) GTEST_SKIP() << "runs at a nice value other than 0";
    EXPECT_EQ(0, NiceAfterApplying(0));
    EXPECT_EQ(19, NiceAfterApplying(1));
    EXPECT_EQ(10, NiceAfterApplying(2));
    EXPECT_EQ(0, NiceAfterApplying(3));
    // 9 lies outside the settings 0 to 5 used above and acts like 2.
    EXPECT_EQ(10, NiceAfterApplying(9));
    // The calling thread must still be at 0 after all the workers were changed.
    EXPECT_EQ(0, getpriority(PRIO_PROCESS, 0));
}

}  // namespace
