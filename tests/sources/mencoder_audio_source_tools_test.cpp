// The MEncoder audio source on a real run.
#include "tests/sources/decoder_audio_source_fixture.h"

#include <memory>
#include <string>

namespace {

// The header made for MEncoder's bare PCM matches what the chain delivers
// when the options change the channels and the rate.
TEST_F(DecoderAudioSourceTest, MEncoderDeliversTheFormatItsHeaderAnnounces) {
    VELQ_REQUIRE_TOOL("mencoder");
    ClipSpec spec = AudioClip("mkv", "", 44100, 2);
    spec.video = true;
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    const long long probed = ProbeSampleCount(clip);
    ASSERT_TRUE(ThePrefs().SetFromText("overall.audio.channels", "Mono"));
    ASSERT_TRUE(ThePrefs().SetFromText("audiofilter.resample.samplerate", "22050"));
    std::unique_ptr<CAudioSource> source = CreateAudioSource(kMEncoderSource);
    ASSERT_TRUE(Open(*source, clip, 44100, 2));
    EXPECT_EQ(22050u, source->header.sampleRate);
    EXPECT_EQ(1, source->header.channels);
    const long long samples = static_cast<long long>(ReadAll(*source) / source->header.blockAlign);
    EXPECT_NEAR(double(probed) / 2, double(samples), 64.0);
    source->Close();
}

}  // namespace
