// The audio encoders driven as the audio job drives them (factory, Prepare,
// Open on the expanded command, header and samples, Finish, Close) with the
// installed tools, on a lavfi sine clip; ffprobe checks what they wrote.
#include "core/tasks/task.h"
#include "core/job/variables.h"
#include "encoders/audio_encoder_families.h"
#include "tests/core/audio_job_fixture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

struct StreamFacts {
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    double seconds = -1;
};

StreamFacts ProbeAudio(const std::string& path) {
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

struct FamilyCase {
    int type;
    const char* program;
    const char* format;  // "overall.audio.format", or null
    const char* codec;
    int sampleRate;
    bool hasDuration;  // ffprobe gives MusePack 8 no duration
};

class AudioEncoderFamily : public AudioEncoderTools, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(AudioEncoderFamily, EncodesTheSineClip) {
    const FamilyCase& c = GetParam();
    VELQ_REQUIRE_TOOL(c.program);
    VELQ_REQUIRE_TOOL("ffprobe");
    if (c.format) Set("overall.audio.format", c.format);
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(c.type);
    EXPECT_TRUE(encoder->IsSampleRateSupported(44100));
    const std::string output = Start(*encoder);
    ASSERT_FALSE(output.empty()) << encoder->commandText;
    Feed(*encoder);
    EXPECT_EQ(TaskError::None, task->error);
    StreamFacts facts = ProbeAudio(output);
    EXPECT_EQ(c.codec, facts.codec) << output;
    EXPECT_EQ(c.sampleRate, facts.sampleRate) << output;
    EXPECT_EQ(2, facts.channels) << output;
    if (c.hasDuration) {
        EXPECT_NEAR(1.0, facts.seconds, 0.1) << output;
    }
    EXPECT_FALSE(encoder->GetVersionInfo(nullptr).empty());
}

const FamilyCase kFamilies[] = {
    {0, "lame", nullptr, "mp3", 44100, true},
    {1, "oggenc", nullptr, "vorbis", 44100, true},
    {16, "flac", nullptr, "flac", 44100, true},
    {15, "wavpack", nullptr, "wavpack", 44100, true},
    {11, "speexenc", nullptr, "speex", 44100, true},
    {26, "twolame", nullptr, "mp2", 44100, true},
    {27, "opusenc", nullptr, "opus", 48000, true},  // Opus always decodes at 48 kHz
    {10, "mpcenc", nullptr, "musepack8", 44100, false},
    {13, "ffmpeg", "LC-AAC", "aac", 44100, true},
};

std::string FamilyName(const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.program; }

INSTANTIATE_TEST_SUITE_P(Installed, AudioEncoderFamily, ::testing::ValuesIn(kFamilies), FamilyName);

TEST_F(AudioEncoderTools, ToolThatFailsGivesTheTaskAnError) {
    // Cannot start: a failed Open that leaves no process behind.
    Set("audioenc.cli.command", "no-such-encoder-tool -");
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(24);
    EXPECT_TRUE(Start(*encoder).empty());
    EXPECT_EQ(nullptr, encoder->process);

    // Fails after taking its input: the task gets the audio encoder error.
    Set("audioenc.cli.command", "sh -c \"cat > /dev/null; exit 3\"");
    encoder = CreateAudioEncoder(24);
    ASSERT_FALSE(Start(*encoder).empty());
    Feed(*encoder);
    EXPECT_EQ(TaskError::AudioEncoder, task->error);
    EXPECT_EQ(TaskState::Error, task->state);
}

TEST_F(AudioEncoderTools, HeaderWriteToAToolThatClosedItsInputFails) {
    Set("audioenc.cli.command", "sh -c \"exec 0<&-; sleep 1\"");
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(24);
    ASSERT_FALSE(Start(*encoder).empty());
    EXPECT_FALSE(encoder->WriteHeader(&header));
    encoder->Finish(0);
    EXPECT_EQ(TaskError::None, task->error);
}

// A tool that writes its file only seconds after its input ended keeps it
// whole, and the user's "Raw PCM input" gets the samples without a header.
TEST_F(AudioEncoderTools, SlowToolFinishesItsFileWithBareSamples) {
    const std::string raw = dir.file("slow.raw");
    Set("audioenc.cli.command", ("sh -c \"sleep 3.5; cat > " + raw + "\"").c_str());
    Set("audioenc.cli.pcm", "true");
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(24);
    ASSERT_FALSE(Start(*encoder).empty());
    Feed(*encoder);
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_TRUE(ReadFile(raw) == samples) << GetFileBytes(raw.c_str()) << " bytes of " << samples.size();
}

// LAME reads the source itself and finishes the short clip before the start
// check: that is a good start; its console is polled until it ends.
TEST_F(AudioEncoderTools, ToolReadingTheSourceItselfIsPolled) {
    VELQ_REQUIRE_TOOL("lame");
    VELQ_REQUIRE_TOOL("ffprobe");
    Set("audioenc.cli.stdin", "false");
    Set("audioenc.cli.fileext", "mp3");
    Set("audioenc.cli.command", "lame \"$(SourceFile)\" \"$(DestFileAudio)\"");
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(24);
    const std::string output = Start(*encoder);
    ASSERT_FALSE(output.empty()) << encoder->commandText;
    EXPECT_EQ(ReadsSource | CaptureConsole, encoder->flags);
    AudioProgress progress;
    progress.duration = 1000;
    bool polling = true;
    for (int i = 0; i < 100 && polling; ++i) polling = encoder->UpdateProgress(&progress);
    EXPECT_FALSE(polling);
    EXPECT_GE(progress.position, 0.0f);
    EXPECT_LE(progress.position, 1.0f);
    encoder->Finish(0);
    encoder->Close();
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_TRUE(output.ends_with("/out/sine.mp3")) << output;
    StreamFacts facts = ProbeAudio(output);
    EXPECT_EQ("mp3", facts.codec);
    EXPECT_NEAR(1.0, facts.seconds, 0.1);
}

}  // namespace
