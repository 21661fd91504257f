// The real queue over the program's own preferences with a recording host,
// its tasks in rename mode: each copies its small file into the output
// folder, so it is done at once. Settings changed through Set are reverted
// after each test.
#pragma once

#include "core/host/engine_host.h"
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/file_utils.h"
#include "tests/core/audio_job_fixture.h"
#include "tests/core/host_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RenameQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadProgramDefinitions(); }
    static void TearDownTestSuite() { ThePrefs().Clear(); }

    void SetUp() override {
        InitEngineState(TheEngineState());
        SetHostCallback(HostRecorder::Callback);
        Set("overall.task.mode", "4");
        Set("overall.task.renameCopy", "1");
        Set("overall.automation.fileNameFormat", "$(SourceFileName)_copy");
        out = dir.path() + "/out";
        ASSERT_EQ(0, MakeDir(out.c_str()));
        Set("overall.task.destdir", out.c_str());
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        ResetTaskTable(TheEngineState());
        for (const char* key : changed) ThePrefs().Revert(key);
        changed.clear();
        GetEngineHost().taskMode = 0;
    }
    void Set(const char* key, const char* value) {
        ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key << "=" << value;
        changed.push_back(key);
    }

    HostRecorder host;
    TempDir dir;
    std::string out;  // the output folder, where the copies go
    std::vector<const char*> changed;
};
