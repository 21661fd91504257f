// The format decoders (LAME, FLAC, wvunpack) on real runs.
#include "tests/sources/decoder_audio_source_fixture.h"

#include <memory>
#include <string>

namespace {

// The format decoders write bare samples, described by the probed stream.
TEST_F(DecoderAudioSourceTest, FormatDecodersDeliverEverySampleFromTheStart) {
    struct Case {
        int type;
        const char* tool;
        const char* container;
        const char* codec;
        int rate, channels;
    } cases[] = {{7, "lame", "mp3", "libmp3lame", 44100, 2},
                 {8, "flac", "flac", "flac", 22050, 1},
                 {9, "wvunpack", "wv", "wavpack", 32000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // A missing tool skips its row only, so the test also passes where none of the three is
        // installed.
        if (!ToolAvailable(c.tool)) continue;
        const std::string clip = MakeClip(dir.path(), std::string("clip_") + c.container,
                                          AudioClip(c.container, c.codec, c.rate, c.channels));
        ASSERT_FALSE(clip.empty());
        const long long probed = ProbeSampleCount(clip);
        // The second start checks that the skipped part is left out exactly, not just roughly.
        for (int32_t start : {0, 500}) {
            job.startTime = start;
            job.task = Queue(clip.c_str(), 0);
            AudioStreamInfo stream;
            stream.sampleRate = c.rate;
            stream.channels = c.channels;
            stream.sampleBits = 16;
            // The decoder's output carries no header, so the rate, channels and sample size have
            // to come from this stream. It must be in place before Open and ReadHeader.
            job.task->audioStreams.push_back(stream);
            std::unique_ptr<CAudioSource> source = CreateAudioSource(c.type);
            ASSERT_TRUE(source->Open(&job) && source->ReadHeader(&job));
            source->SetRange(&job);
            EXPECT_EQ(uint32_t(c.rate), source->header.sampleRate);
            EXPECT_EQ(c.channels, source->header.channels);
            // blockAlign is the bytes of one sample across all channels: 4 for 16-bit stereo, 2
            // for mono. The result is thus comparable with the probed count.
            const long long samples = static_cast<long long>(ReadAll(*source) / source->header.blockAlign);
            // LAME decodes from the beginning whatever the start.
            const long long skipped = c.type == 7 ? 0 : c.rate * start / 1000;
            // For example, at 22050 Hz a start of 500 ms skips 11025 samples, so a clip of 33075
            // must deliver 22050.
            EXPECT_EQ(probed - skipped, samples) << start;
            source->Close();
        }
    }
    job.startTime = 0;
}

}  // namespace
