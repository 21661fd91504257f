// The decoder-tool audio sources (MPlayer, MEncoder, FFmpeg) side by side on
// real tool runs: every sample of tracks in several containers, exactly as
// many as ffprobe decodes, and a clear failure for inputs that are not media.
#include "tests/sources/decoder_audio_source_fixture.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the MPlayer, MEncoder and FFmpeg audio sources on generated clips and compares what they
// deliver with an independent count. Each test makes its input, creates a source by type number
// and passes it to the fixture's Open, which queues a task, opens the source, reads the header and
// sets the range. The samples are then read to the end and counted through the header's
// blockAlign. Broken inputs follow: files that must be refused, and a cut file that must still
// give its first part.
TEST_F(DecoderAudioSourceTest, DeliversEverySampleOfEachContainer) {
    struct Case {
        const char* container;
        const char* codec;
        int rate, channels;
        bool video;
        bool primingKeptByMPlayer;  // this MPlayer (and MEncoder) keeps the encoder's priming and padding samples
    } cases[] = {{"mp4", "aac", 48000, 2, true, true},         {"mkv", "", 44100, 2, true, false},
                 {"mp3", "libmp3lame", 44100, 2, false, false}, {"flac", "flac", 22050, 1, false, false},
                 {"ogg", "libvorbis", 32000, 2, false, true},  {"wv", "wavpack", 44100, 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        ClipSpec spec = AudioClip(c.container, c.codec, c.rate, c.channels);
        // AudioClip describes a clip without video, so rows that need a picture switch it on here.
        spec.video = c.video;
        const std::string clip = MakeClip(dir.path(), std::string("clip_") + c.container, spec);
        ASSERT_FALSE(clip.empty());
        const long long probed = ProbeSampleCount(clip);
        std::vector<int> types(std::begin(kSourceTypes), std::end(kSourceTypes));
        // This MEncoder decodes only inputs with a video stream; it refuses the others at once.
        if (c.video) types.push_back(kMEncoderSource);
        else {
            std::unique_ptr<CAudioSource> mencoder = CreateAudioSource(kMEncoderSource);
            EXPECT_FALSE(Open(*mencoder, clip, c.rate, c.channels));
            // Close is called after a failed Open too, so sources have to accept it in that state.
            mencoder->Close();
        }
        for (int type : types) {
            SCOPED_TRACE(type);
            std::unique_ptr<CAudioSource> source = CreateAudioSource(type);
            ASSERT_TRUE(source);
            ASSERT_TRUE(Open(*source, clip, c.rate, c.channels));
            EXPECT_EQ(uint32_t(c.rate), source->header.sampleRate);
            EXPECT_EQ(c.channels, source->header.channels);
            EXPECT_EQ(16, source->header.bitsPerSample);
            const long long samples = static_cast<long long>(ReadAll(*source) / source->header.blockAlign);
            // Type 3 is FFmpeg, which must match the probe exactly in every container. The
            // tolerance is for the two other tools, and only in rows marked as keeping the
            // priming.
            if (type != 3 && c.primingKeptByMPlayer)
                EXPECT_NEAR(double(probed), double(samples), 1024.0);  // one codec frame at most
            else
                EXPECT_EQ(probed, samples);
            source->Close();
        }
    }
}

TEST_F(DecoderAudioSourceTest, InputsThatAreNotMediaFailToOpen) {
    const std::string notMedia = dir.path() + "/notes.mp3";
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // tool opens the file.
    std::ofstream(notMedia) << "this is plain text, not audio\n";
    // The second path does not exist, and its quotes and $( ) would be changed by a shell.
    for (const std::string& path : {notMedia, dir.path() + "/missing \"quoted\" $(true).mp3"}) {
        SCOPED_TRACE(path);
        for (int type : {1, 2, 3}) {
            std::unique_ptr<CAudioSource> source = CreateAudioSource(type);
            // A plausible rate and channel count are supplied, so the refusal cannot be put down
            // to a missing stream description.
            EXPECT_FALSE(Open(*source, path, 44100, 2)) << type;
            source->Close();
        }
    }
}

TEST_F(DecoderAudioSourceTest, ATruncatedFileGivesTheSamplesBeforeTheCut) {
    const std::string clip = MakeClip(dir.path(), "whole", AudioClip("flac", "flac", 44100, 2));
    ASSERT_FALSE(clip.empty());
    std::ifstream in(clip, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = dir.path() + "/truncated.flac";
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    for (int type : kSourceTypes) {
        std::unique_ptr<CAudioSource> source = CreateAudioSource(type);
        // No rate is passed, so the task has no stream description and the source must manage
        // without one.
        ASSERT_TRUE(Open(*source, truncated)) << type;
        const uint64_t frames = ReadAll(*source) / source->header.blockAlign;
        EXPECT_GT(frames, 0u) << type;
        // The whole clip is 1.5 seconds at 44100 Hz, or 66150 samples per channel. Half the file
        // must give some of them but not all.
        EXPECT_LT(frames, 66150u) << type;
        source->Close();
    }
}

}  // namespace

