// A job's world as the program sets it up: its own preference and codec
// definitions, and the real source, encoder and multiplexer factories
// installed the way the program's entry installs them. The task has one
// 320 x 240 video stream and one audio stream.
#pragma once

#include "core/tools/codec_defs.h"
#include "core/job/encoder_factory.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/job/source_factory.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "encoders/encoder_factory_install.h"
#include "encoders/muxers.h"
#include "sources/source_factory.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using Settings = std::vector<std::pair<const char*, int>>;

class JobFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ThePrefs().Clear();
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        ASSERT_EQ(0, LoadCodecDefs(false, VELQ_SOURCE_DIR "/data/kzcodecs.xml", 0));
        InstallSourceFactory();
        InstallEncoderFactory();
        InstallMuxerFactory();
        ASSERT_EQ(0, CreateMuxerTable());
        task = Task();
        VideoStreamInfo video;
        video.width = 320;
        video.height = 240;
        task.videoStreams.push_back(video);
        task.audioStreams.push_back(AudioStreamInfo());
    }
    void TearDown() override {
        GetEngineHost().taskMode = 0;
        DestroyMuxerTable();
        SetMuxerFactory({nullptr, nullptr});
        SetEncoderFactory({nullptr, nullptr});
        SetSourceFactory({nullptr, nullptr});
        ResetTaskTable(TheEngineState());
        ThePrefs().Clear();
    }
    static void Apply(const Settings& settings) {
        for (const auto& [key, value] : settings) SetPrefInt(key, value);
    }
    Task task;
};
