// What the decoder-tool audio source tests share: the tools they need, opening
// a source on a task with the probe's description of its audio, reading it
// to its end, and the audio-only clips.
#pragma once

#include "core/job/audio_source.h"
#include "core/job/transcode_job.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kSourceTypes[] = {1, 3};  // MPlayer, FFmpeg
inline constexpr int kMEncoderSource = 2;

class DecoderAudioSourceTest : public SourceTest {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("mplayer");
        VELQ_REQUIRE_TOOL("ffprobe");
        SourceTest::SetUp();
    }
    // Opens on a task with the probe's description of its audio (none: rate 0).
    bool Open(CAudioSource& source, const std::string& path, int rate = 0, int channels = 0) {
        job.task = Queue(path.c_str(), 0);
        if (rate > 0) {
            AudioStreamInfo stream;
            stream.sampleRate = rate;
            stream.channels = channels;
            stream.sampleBits = 16;
            job.task->audioStreams.push_back(stream);
        }
        if (!source.Open(&job) || !source.ReadHeader(&job)) return false;
        source.SetRange(&job);
        return true;
    }
    static uint64_t ReadAll(CAudioSource& source) {
        std::vector<uint8_t> buffer(32768);
        uint64_t bytes = 0;
        for (int n; (n = source.ReadAudio(buffer.data(), static_cast<int>(buffer.size()))) > 0;)
            bytes += static_cast<uint64_t>(n);
        return bytes;
    }
    static ClipSpec AudioClip(const char* container, const char* codec, int rate, int channels) {
        ClipSpec spec;
        spec.video = false;
        spec.audio = true;
        spec.container = container;
        spec.audioCodec = codec;
        spec.sampleRate = rate;
        spec.channels = channels;
        spec.seconds = 1.5;
        return spec;
    }
    TempDir dir;
    TranscodeJob job;
};
