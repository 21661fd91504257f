// A task, its job and the job's video format as the video encoders see them,
// with the program's own preference definitions at their defaults.
#pragma once

#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/job/video_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace encoder_scene {

struct Setting {
    const char* key;
    std::string value;
};

inline void LoadDefaults() {
    ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    TheEngineState().quiet = false;
    GetEngineHost().processorCount = 4;
    GetEngineHost().parallelWorkers = 1;
}

inline void Apply(const std::vector<Setting>& settings) {
    for (const Setting& s : settings) ASSERT_TRUE(SetPrefFromText(s.key, s.value.c_str())) << s.key;
}

// A 64x48 progressive I420 source at 25 fps, encoded at its own size.
struct Scene {
    Task task;
    TranscodeJob job;

    Scene() {
        VideoStreamInfo video;
        video.width = 64;
        video.height = 48;
        video.fpsNum = 25;
        video.fpsDen = 1;
        video.darNum = 4;
        video.darDen = 3;
        video.scanMode = 'p';
        task.videoStreams.push_back(video);
        task.job = &job;
        job.task = &task;
        job.format = VideoFormat{0, 64, 48, 'p', 25, 1, 1, 1, 0};
    }
    // The encoder set up as the job does before Prepare.
    void Attach(CVideoEncoder& encoder) {
        encoder.takesVideo = true;
        ASSERT_TRUE(encoder.SetVideoFormat(&job.format, nullptr));
    }
};

// The template with the job's variables given fixed values.
inline std::string Expand(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) {
        const std::string token = "$(" + name + ")";
        for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
            text.replace(at, token.size(), value);
    }
    return text;
}

}  // namespace encoder_scene
