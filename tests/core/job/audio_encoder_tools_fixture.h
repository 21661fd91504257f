// The audio encoders driven as the audio job drives them (Prepare, Open on the
// expanded command, header and samples, Finish, Close) on a lavfi sine clip,
// and what ffprobe finds in their output.
#pragma once

#include "core/job/audio_encoder.h"
#include "core/job/variables.h"
#include "tests/core/audio_job_fixture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

struct StreamFacts {
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    double seconds = -1;
};

inline StreamFacts ProbeAudio(const std::string& path) {
    StreamFacts facts;
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "stream=codec_name,sample_rate,channels:format=duration", "-of", "default=nw=1",
                                  path});
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("codec_name=")) facts.codec = line.substr(11);
        if (line.starts_with("sample_rate=")) facts.sampleRate = std::atoi(line.c_str() + 12);
        if (line.starts_with("channels=")) facts.channels = std::atoi(line.c_str() + 9);
        if (line.starts_with("duration=") && line != "duration=N/A") facts.seconds = std::atof(line.c_str() + 9);
    }
    return facts;
}

class AudioEncoderTools : public AudioJobFixture {
protected:
    void SetUp() override {
        const std::string clip = MakeSineClip("sine");
        ASSERT_FALSE(clip.empty());
        QueueAudioJob(clip, 44100);
        task->state = TaskState::Encoding;
        // The open-ended header the audio job sends ahead of the samples.
        InitWavHeader(header, 44100, 2, 16, -1);
    }

    // Prepares and opens the encoder on its output; the output's path, or "" when Open failed.
    std::string Start(CAudioEncoder& encoder) {
        job.audioEncoders[0] = &encoder;
        EXPECT_TRUE(encoder.Prepare(&job)) << encoder.GetName();
        const std::string command = ExpandVariables(&job, encoder.commandText.c_str(), task);
        const std::string output = GetVariable(task, &job, "DestFileAudio");
        if (!encoder.Open(output.c_str(), task, command.c_str())) return std::string();
        return output;
    }
    // Feeds the header and samples as the audio encode thread does, then finishes.
    void Feed(CAudioEncoder& encoder) {
        EXPECT_TRUE(encoder.WriteHeader(&header));
        EXPECT_EQ(static_cast<int>(samples.size()),
                  encoder.WriteAudio(samples.data(), static_cast<int>(samples.size())));
        encoder.Finish(0);
        encoder.Close();
    }

    WavHeader header;
};
