// What the tests of the in-process audio encoders share: the program's
// preference definitions and core texts, a task whose job describes the
// audio (16-bit stereo at 44.1 kHz unless a test says otherwise), a folder
// for outputs, the host's events recorded, and a handle on the tests' own
// stand-in library so a test can read what the library was given.
#pragma once

#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/job/transcode_job.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "tests/core/host_recorder.h"
#include "tests/encoders/audio_encoder_fixture.h"
#include "tests/support/temp_dir.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>

// A test module opened beside the encoder's own load of it: the same loaded
// instance, so its recording functions see the encoder's calls.
class StandInHandle {
public:
    explicit StandInHandle(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~StandInHandle() {
        if (handle_) dlclose(handle_);
    }
    StandInHandle(const StandInHandle&) = delete;
    StandInHandle& operator=(const StandInHandle&) = delete;
    template <typename Function>
    Function Get(const char* name) const {
        return reinterpret_cast<Function>(handle_ ? dlsym(handle_, name) : nullptr);
    }

private:
    void* handle_;
};

class InProcessEncoders : public AudioEncoders {
protected:
    static void SetUpTestSuite() {
        AudioEncoders::SetUpTestSuite();
        char languages[256] = {};
        CoreStrings().Load((kData + "lang.xml").c_str(), "kzcore", 0, languages, sizeof languages);
    }
    void SetUp() override {
        SetHostCallback(HostRecorder::Callback);
        InitEngineState(TheEngineState());
        task = AllocTask(dir.file("in.wav").c_str());
        ASSERT_NE(nullptr, task);
        task->job = &job;
        job.task = task;
        SetFormat(2, 44100);
        Set("overall.task.tempdir", dir.path().c_str());
    }
    void TearDown() override {
        task->job = nullptr;
        ResetTaskTable(TheEngineState());
        SetHostCallback(nullptr);
        AudioEncoders::TearDown();
    }
    void SetFormat(uint32_t channels, uint32_t sampleRate) {
        job.audioFormat = {channels, 16, sampleRate, channels * 2, sampleRate * channels * 2};
    }
    // Whether a log line holds the text.
    bool Logged(const std::string& part) const {
        const std::vector<std::string> lines = host.Texts(HostEvent::LogLine);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    HostRecorder host;
    TempDir dir;
    TranscodeJob job;
    Task* task = nullptr;
};
