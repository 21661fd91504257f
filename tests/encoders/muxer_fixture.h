// The program's preference definitions at their defaults, the codec
// definitions, a temporary folder and a job whose stream entries a test fills;
// and scripts that stand in for tools.
#pragma once

#include "core/tools/codec_defs.h"
#include "core/tasks/engine_state.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "encoders/muxers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

class MuxerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        ASSERT_EQ(0, LoadCodecDefs(false, VELQ_SOURCE_DIR "/data/kzcodecs.xml", 0));
        TheEngineState().quiet = false;
        SetPrefString("overall.task.tempdir", (dir.path() + "/").c_str());
        job.task = &task;
        job.format.width = 160;
        job.format.height = 120;
        job.format.fpsNum = 25;
        job.format.fpsDen = 1;
    }
    std::unique_ptr<CMuxer> Make(int type) { return std::unique_ptr<CMuxer>(CreateMuxer(type)); }
    void Add(int slot, int type, const std::string& path) {
        job.muxStreams[slot].type = type;
        job.muxStreams[slot].path = path;
    }
    TempDir dir;
    Task task;
    TranscodeJob job;
};

// A tool file that writes a script of our own stands in for a tool this machine lacks.
inline std::string FakeTool(const TempDir& dir, const std::string& name, const std::string& body) {
    std::string path = dir.file(name);
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return path;
}
