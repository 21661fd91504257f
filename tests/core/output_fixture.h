// The program's preferences and core strings, an empty queue, a recording
// host and a temporary folder, for the tests of what happens to a task's files.
#pragma once

#include "core/host/core_strings.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "tests/core/host_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class OutputFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        ASSERT_EQ(0, CoreStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzcore", 0));
        InitEngineState(TheEngineState());
        GetEngineHost().stats = RunStats{};
        SetHostCallback(HostRecorder::Callback);
        SetPrefString("overall.task.tempdir", (dir.path() + "/").c_str());
    }
    void TearDown() override {
        ResetTaskTable(TheEngineState());
        SetHostCallback(nullptr);
        CoreStrings().Destroy();
    }
    // A queued task for the path.
    static Task* Queue(const std::string& source) {
        Task* task = AllocTask(source.c_str());
        EXPECT_GE(AppendTask(task), 0);
        return task;
    }
    static bool Exists(const std::string& path) {
        std::error_code error;
        return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
    }
    TempDir dir;
    HostRecorder host;
};
