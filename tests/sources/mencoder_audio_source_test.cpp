// The header made for MEncoder's bare PCM.
#include "core/job/transcode_job.h"
#include "sources/mencoder_audio_source.h"
#include "tests/sources/decoder_source_checks.h"

#include <string>
#include <utility>
#include <vector>

using namespace decoder_checks;

namespace {

// MEncoder's PCM has no header: the one made for it follows what the options ask the chain to deliver.
TEST_F(DecoderSources, MEncoderAudioHeaderFollowsTheChain) {
    struct Case {
        // Settings applied on top of the defaults; an empty list keeps the track's own 48000 Hz
        // and six channels.
        std::vector<std::pair<const char*, const char*>> settings;
        uint32_t rate;
        int channels;
    } cases[] = {
        {{}, 48000, 6},
        {{{"overall.audio.channels", "Stereo"}}, 48000, 2},
        {{{"overall.audio.channels", "Mono"}}, 48000, 1},
        {{{"audiofilter.resample.samplerate", "22050"}}, 22050, 6},
        {{{"audiofilter.resample.samplerate", "22050"}, {"audiofilter.resample.lavcResampler", "true"},
          {"overall.audio.channels", "Stereo"}},
         22050, 2},
    };
    for (const Case& c : cases) {
        // Loading the definitions again in every round puts the preferences back to their
        // defaults, so the mono setting of one case does not reach the next.
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        for (auto [key, value] : c.settings) ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key;
        TranscodeJob job;
        job.task = Queue("/clips/a.mkv", 0);
        AudioStreamInfo audio;
        audio.sampleRate = 48000;
        audio.channels = 6;
        // The list stores a copy, so the rate and channels have to be set before this.
        job.task->audioStreams.push_back(audio);
        CMEncoderAudioSource source;
        // Building the line also fills source.header, so this call must come before the header is
        // read. The line itself is only shown when a check fails.
        const std::string line = source.BuildCommandLine(&job, 7);
        EXPECT_EQ(c.rate, source.header.sampleRate) << line;
        EXPECT_EQ(c.channels, source.header.channels) << line;
        EXPECT_EQ(16, source.header.bitsPerSample);
    }
}

}  // namespace
