// The decoder-tool audio sources (MPlayer, MEncoder, FFmpeg) on real tool runs: every sample of tracks in
// several containers, exactly as many as ffprobe decodes, and a clear
// failure for inputs that are not media.
#include "core/job/audio_source.h"
#include "core/job/transcode_job.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr int kSourceTypes[] = {1, 3};  // MPlayer, FFmpeg
constexpr int kMEncoderSource = 2;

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
    std::ofstream(notMedia) << "this is plain text, not audio\n";
    for (const std::string& path : {notMedia, dir.path() + "/missing \"quoted\" $(true).mp3"}) {
        SCOPED_TRACE(path);
        for (int type : {1, 2, 3}) {
            std::unique_ptr<CAudioSource> source = CreateAudioSource(type);
            EXPECT_FALSE(Open(*source, path, 44100, 2)) << type;
            source->Close();
        }
    }
}

TEST_F(DecoderAudioSourceTest, ATruncatedFileGivesTheSamplesBeforeTheCut) {
    const std::string clip = MakeClip(dir.path(), "whole", AudioClip("flac", "flac", 44100, 2));
    ASSERT_FALSE(clip.empty());
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = dir.path() + "/truncated.flac";
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    for (int type : kSourceTypes) {
        std::unique_ptr<CAudioSource> source = CreateAudioSource(type);
        ASSERT_TRUE(Open(*source, truncated)) << type;
        const uint64_t frames = ReadAll(*source) / source->header.blockAlign;
        EXPECT_GT(frames, 0u) << type;
        EXPECT_LT(frames, 66150u) << type;
        source->Close();
    }
}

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
        if (!ToolAvailable(c.tool)) continue;
        const std::string clip = MakeClip(dir.path(), std::string("clip_") + c.container,
                                          AudioClip(c.container, c.codec, c.rate, c.channels));
        ASSERT_FALSE(clip.empty());
        const long long probed = ProbeSampleCount(clip);
        for (int32_t start : {0, 500}) {
            job.startTime = start;
            job.task = Queue(clip.c_str(), 0);
            AudioStreamInfo stream;
            stream.sampleRate = c.rate;
            stream.channels = c.channels;
            stream.sampleBits = 16;
            job.task->audioStreams.push_back(stream);
            std::unique_ptr<CAudioSource> source = CreateAudioSource(c.type);
            ASSERT_TRUE(source->Open(&job) && source->ReadHeader(&job));
            source->SetRange(&job);
            EXPECT_EQ(uint32_t(c.rate), source->header.sampleRate);
            EXPECT_EQ(c.channels, source->header.channels);
            const long long samples = static_cast<long long>(ReadAll(*source) / source->header.blockAlign);
            // LAME decodes from the beginning whatever the start.
            const long long skipped = c.type == 7 ? 0 : c.rate * start / 1000;
            EXPECT_EQ(probed - skipped, samples) << start;
            source->Close();
        }
    }
    job.startTime = 0;
}

}  // namespace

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
