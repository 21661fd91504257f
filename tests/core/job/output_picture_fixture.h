// The program's preferences at their defaults, and a task with one video
// stream, for the tests of the output picture and the priorities.
#pragma once

#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

class OutputPicture : public ::testing::Test {
protected:
    void SetUp() override { ResetPrefs(); }
    static void ResetPrefs() {
        ThePrefs().Clear();
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    }
    void TearDown() override { ThePrefs().Clear(); }

    static void SetPrefs(const std::vector<std::pair<const char*, int>>& prefs) {
        for (const auto& [key, value] : prefs) SetPrefInt(key, value);
    }
    static Task TaskWithStream(int width, int height, int fpsNum, int fpsDen, int darNum = 0, int darDen = 0) {
        Task task;
        VideoStreamInfo stream;
        stream.width = width;
        stream.height = height;
        stream.fpsNum = fpsNum;
        stream.fpsDen = fpsDen;
        stream.darNum = darNum;
        stream.darDen = darDen;
        task.videoStreams.push_back(stream);
        return task;
    }
};
