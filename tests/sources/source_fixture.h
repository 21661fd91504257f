// What the source tests share: the program's preferences at their defaults,
// the engine's processor count, the source factory installed, and a task
// table emptied afterwards.
#pragma once

#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/prefs/pref_access.h"
#include "core/job/source_factory.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "sources/source_factory.h"

#include <gtest/gtest.h>

class SourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        InitEngineState(TheEngineState());
        GetEngineHost().processorCount = 4;
        InstallSourceFactory();
    }
    void TearDown() override {
        SetSourceFactory({nullptr, nullptr});
        ResetTaskTable(TheEngineState());
        InitEngineState(TheEngineState());
    }
    // A queued task with one progressive video stream of that size at 25 fps.
    static Task* QueueVideo(const char* path, int width, int height) {
        Task* task = Queue(path, 0);
        VideoStreamInfo stream;
        stream.width = width;
        stream.height = height;
        stream.fpsNum = 25;
        stream.fpsDen = 1;
        stream.scanMode = 'p';
        task->videoStreams.push_back(stream);
        return task;
    }
    static Task* Queue(const char* path, int group) {
        Task* task = AllocTask(path);
        EXPECT_GE(AppendTask(task), 0);
        task->group = group;
        return task;
    }
};
