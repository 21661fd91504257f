// What the start-up and event-handler tests share: the program's real
// preference definitions, a temporary home (so the user data folder is a
// temporary folder), fresh start-up state, and task-list hooks that record.
#pragma once

#include "core/prefs/prefs.h"
#include "core/tasks/task_queue.h"
#include "gui/data_path.h"
#include "gui/startup_state.h"
#include "gui/task_list_link.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace shell_test {

// What the task-list hooks saw, in order.
struct ListTrace {
    std::mutex mutex;
    std::vector<std::string> files;
    std::vector<std::string> calls;
    void Add(std::string call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

inline ListTrace& Trace() {
    static ListTrace trace;
    return trace;
}

inline void InstallRecordingTaskList() {
    TaskListHooks hooks{};
    hooks.addFile = [](const char* path) {
        std::lock_guard<std::mutex> lock(Trace().mutex);
        Trace().files.push_back(path);
        return 1;
    };
    hooks.selectRow = [](int row) { Trace().Add("select " + std::to_string(row)); };
    hooks.updateRow = [](Task* task) { Trace().Add(std::string("row ") + task->source.str()); };
    hooks.scrollBy = [](int pixels) { Trace().Add("scroll " + std::to_string(pixels)); };
    hooks.refill = [] { Trace().Add("refill"); };
    SetTaskListHooks(hooks);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStartup();
        ForgetDataFolder();
        ASSERT_EQ(0, LoadCoreDefinitions(false, VELQ_SOURCE_DIR "/data/kzcore.xml", 0, "VelquarionPrefs"));
        Trace().files.clear();
        Trace().calls.clear();
        InstallRecordingTaskList();
    }
    void TearDown() override {
        ClearQueue();
        SetTaskListHooks(TaskListHooks{});  // back to the defaults
        ResetStartup();
        ForgetDataFolder();
    }
    TempDir home_;
};

}  // namespace shell_test
