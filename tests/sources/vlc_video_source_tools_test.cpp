// The VLC video source on a real run, with the task's audio beside the frames.
#include "tests/sources/decoder_video_source_fixture.h"

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// VLC carrying the task's audio writes it to a pipe of its own, read beside the frames.
TEST_F(DecoderVideoSourceTest, VlcCarriesTheAudioOnAPipeOfItsOwn) {
    if (!UseInstalledVlc()) GTEST_SKIP() << "needs cvlc";
    ClipSpec spec;
    spec.audio = true;
    spec.channels = 2;
    spec.seconds = 1.2;
    spec.container = "mkv";
    spec.audioCodec = "flac";
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    const long long probed = ProbeSampleCount(clip);
    std::unique_ptr<CVideoSource> source = CreateVideoSource(kVlcSource);
    Task* task = QueueVideo(clip.c_str(), 160, 120);
    PrefillVideoSource(*source, *task, job, true);
    ASSERT_TRUE(source->OpenVideo(task, &job) && source->ReadHeader(&job));
    EXPECT_EQ(44100u, source->header.sampleRate);
    EXPECT_EQ(2, source->header.channels);
    EXPECT_EQ(16, source->header.bitsPerSample);
    uint64_t audioBytes = 0;
    std::thread audio([&] {
        std::vector<uint8_t> buffer(16384);
        for (int n; (n = source->ReadAudio(buffer.data(), static_cast<int>(buffer.size()))) > 0;)
            audioBytes += static_cast<uint64_t>(n);
    });
    const int frames = CountFrames(*source);
    audio.join();
    EXPECT_GE(frames, 28);
    EXPECT_NEAR(double(probed), double(audioBytes / source->header.blockAlign), 1024.0);
    source->Close();
}

}  // namespace
