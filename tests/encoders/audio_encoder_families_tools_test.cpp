// Every audio encoder family with its installed tool, driven as the audio job
// drives it, on a lavfi sine clip; ffprobe checks what each wrote.
#include "encoders/audio_encoder_families.h"
#include "tests/core/job/audio_encoder_tools_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each case names an encoder type, the program it needs and what ffprobe must find in the result.
// The test creates the encoder, starts it, feeds it the clip and probes the file it wrote. The
// rate and codec are those of the output, so they can differ from the clip's.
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
    // An empty path means the start failed; the test must end here, since Feed needs a running
    // encoder.
    ASSERT_FALSE(output.empty()) << encoder->commandText;
    Feed(*encoder);
    EXPECT_EQ(TaskError::None, task->error);
    StreamFacts facts = ProbeAudio(output);
    EXPECT_EQ(c.codec, facts.codec) << output;
    EXPECT_EQ(c.sampleRate, facts.sampleRate) << output;
    EXPECT_EQ(2, facts.channels) << output;
    if (c.hasDuration) {
        // The clip lasts one second; a tenth either way leaves room for the padding lossy codecs
        // add.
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

// gtest needs unique names of letters, digits and underscores here, so no two cases may share a
// program and no program name may contain a hyphen.
std::string FamilyName(const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.program; }

INSTANTIATE_TEST_SUITE_P(Installed, AudioEncoderFamily, ::testing::ValuesIn(kFamilies), FamilyName);

}  // namespace
