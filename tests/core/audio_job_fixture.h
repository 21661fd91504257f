// A queued task whose job encodes audio only, over the program's own
// preference definitions, defaults and codec definitions (data/), with a
// temporary folder for the clips and outputs. Settings changed through Set
// are reverted after each test. For test folders that define VELQ_SOURCE_DIR.
#pragma once

#include "core/tools/codec_defs.h"
#include "core/tasks/engine_state.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/media/wav_header.h"
#include "kzcommon/file_utils.h"
#include "tests/core/memory_reader.h"
#include "tests/core/program_definitions.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class AudioJobFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadProgramDefinitions(); }
    static void TearDownTestSuite() { ThePrefs().Clear(); }

    void TearDown() override {
        job.audioEncoders[0] = nullptr;
        if (task) task->job = nullptr;
        ResetTaskTable(TheEngineState());
        for (const char* key : changed) ThePrefs().Revert(key);
        changed.clear();
    }
    void Set(const char* key, const char* value) {
        ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key << "=" << value;
        changed.push_back(key);
    }

    // Queues the source with a job that encodes its audio as 16-bit stereo at that rate.
    void QueueAudioJob(const std::string& source, uint32_t sampleRate) {
        InitEngineState(TheEngineState());
        task = AllocTask(source.c_str());
        ASSERT_GE(AppendTask(task), 0);
        job.task = task;
        job.videoEnabled = false;
        job.phase = JobEncoding;
        job.audioFormat = {2, 16, sampleRate, 4, sampleRate * 4};
        task->job = &job;
    }
    // A one-second 44.1 kHz stereo sine WAV in the folder, its samples in samples;
    // outputs go to the folder's "out".
    std::string MakeSineClip(const std::string& name) {
        Set("overall.task.destdir", (dir.path() + "/out").c_str());
        Set("overall.task.tempdir", dir.path().c_str());
        EXPECT_EQ(0, MakeDir((dir.path() + "/out").c_str()));
        ClipSpec spec;
        spec.video = false;
        spec.audio = true;
        spec.seconds = 1.0;
        spec.container = "wav";
        std::string clip = MakeClip(dir.path(), name, spec);
        std::string wav;
        WavHeader header;
        if (clip.empty() || LoadTextFile(clip.c_str(), wav) <= 0 || ReadWavHeader(MemoryReader(wav), header) != 0)
            return std::string();
        samples = wav.substr(wav.size() - header.dataSize);
        return clip;
    }

    TempDir dir;
    std::string samples;
    Task* task = nullptr;
    TranscodeJob job;
    std::vector<const char*> changed;
};
