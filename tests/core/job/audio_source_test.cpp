// The audio source base: its factory by type, reading PCM from a real pipe
// within a range, the priority figures, and the path it reads.
#include "core/job/audio_source.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "tests/sources/source_fixture.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Feeds a pipe that the source reads as its audio descriptor.
struct PipeFed {
    int fds[2] = {-1, -1};
    PipeFed(CAudioSource& source, const std::string& bytes) {
        EXPECT_EQ(0, pipe(fds));
        // Nothing reads yet, so the bytes must fit in the pipe's own buffer or this write would
        // block.
        EXPECT_EQ(ssize_t(bytes.size()), write(fds[1], bytes.data(), bytes.size()));
        // With the write end closed, a reader that has drained the bytes sees the end of the
        // stream instead of waiting.
        close(fds[1]);
        source.audioDescriptor = fds[0];
    }
    // The source keeps the number of the closed descriptor, which EndOfPipeAndBadDescriptor uses.
    ~PipeFed() { close(fds[0]); }
};

// Counts the seeks SetRange asks for.
class SeekCounter : public CAudioSource {
public:
    int Seek(int milliseconds) override {
        seeks.push_back(milliseconds);
        return -1;
    }
    std::vector<int> seeks;
};

using AudioSources = SourceTest;

TEST_F(AudioSources, FactoryGivesTheDefaultSourceAndNoneForUnbuiltOrUnknownTypes) {
    std::unique_ptr<CAudioSource> plain = CreateAudioSource(0);
    ASSERT_TRUE(plain);
    EXPECT_STREQ("Default Audio Source", plain->GetName());
    EXPECT_TRUE(plain->Open(nullptr));
    char buffer[64];
    EXPECT_EQ(-1, plain->ReadAudio(buffer, sizeof buffer)) << "no decoder: the end at once";
    for (int type : {4, 5, 6}) EXPECT_FALSE(CreateAudioSource(type)) << "family not built: " << type;
    for (auto [type, name] : {std::pair{1, "MPlayer"}, std::pair{2, "MEncoder"}, std::pair{3, "FFmpeg"}, std::pair{7, "LAME Decoder"},
                                   std::pair{8, "FLAC Decoder"}, std::pair{9, "WavPack Decoder"}, std::pair{10, "APE Decoder"}, std::pair{11, "Waveform File"},
                                   std::pair{12, "Waveform Channel Composer"}, std::pair{13, "CD Audio"}}) {
        std::unique_ptr<CAudioSource> built = CreateAudioSource(type);
        // A missing source compares as "none", so it fails the check instead of being called
        // through null.
        EXPECT_STREQ(name, built ? built->GetName() : "none");
    }
    for (int type : {14, -1, 1 << 30}) EXPECT_FALSE(CreateAudioSource(type)) << type;
    // This comes last because everything above needs the factory; type 0, which worked before, now
    // gives nothing.
    SetSourceFactory({nullptr, nullptr});
    EXPECT_FALSE(CreateAudioSource(0)) << "nothing before the factory is installed";
}

TEST_F(AudioSources, ReadsStopAtTheEndInWholeSampleFrames) {
    struct Case {
        int channels, bits;
        uint64_t left;  // bytes before the end
        int expected;
    } cases[] = {
        {2, 16, 10, 8},    // 4-byte frames
        {2, 16, 3, -1},    // not one frame left: nothing is asked for
        {2, 32, 20, 16},   // float stereo: 8-byte frames
        {6, 16, 30, 24},   // six channels: 12-byte frames
        {2, 16, kNoAudioEnd, 100},
    };
    for (const Case& c : cases) {
        CAudioSource source;
        InitWavHeader(source.header, 44100, c.channels, c.bits, 0);
        // The pipe holds more than any bounded case may take, so there the end stops the read: 10
        // bytes left hold two whole 4-byte frames, giving 8. Without an end, the pipe's 100 bytes
        // come back although the buffer is larger.
        PipeFed fed(source, std::string(100, 'x'));
        source.position = 1000;
        // The room left is end minus position, so 10 bytes left puts the end at 1010. The no-end
        // marker must be passed as it is, since adding 1000 would make it another value.
        source.end = c.left == kNoAudioEnd ? kNoAudioEnd : 1000 + c.left;
        std::vector<char> buffer(32768);
        EXPECT_EQ(c.expected, source.ReadAudio(buffer.data(), int(buffer.size()))) << c.channels << "x" << c.bits;
        // The position moves by the bytes delivered, and a result of -1 leaves it at 1000.
        EXPECT_EQ(1000u + (c.expected > 0 ? c.expected : 0), source.position);
    }
}

TEST_F(AudioSources, EndOfPipeAndBadDescriptor) {
    CAudioSource source;
    {
        PipeFed fed(source, "abcd");
        char buffer[16];
        // A short read is no end: the 4 bytes are delivered first, and only the next call reports
        // -1.
        EXPECT_EQ(4, source.ReadAudio(buffer, sizeof buffer));
        EXPECT_EQ(-1, source.ReadAudio(buffer, sizeof buffer)) << "end of the stream";
    }
    char buffer[16];
    EXPECT_EQ(-1, source.ReadAudio(buffer, sizeof buffer)) << "a descriptor that is not open is an error, never a pause";
    source.audioDescriptor = 0;
    EXPECT_EQ(-1, source.ReadAudio(buffer, sizeof buffer)) << "no descriptor";
}

TEST_F(AudioSources, SetRangeRestartsAndSeeksOnlyToAStartTime) {
    SeekCounter source;
    // Leftovers of an earlier run, to show that SetRange resets both even without a job.
    source.position = 500;
    source.end = 900;
    source.SetRange(nullptr);
    EXPECT_EQ(0u, source.position);
    EXPECT_EQ(kNoAudioEnd, source.end);
    TranscodeJob job;
    source.SetRange(&job);
    EXPECT_TRUE(source.seeks.empty());
    job.startTime = 1500;
    source.SetRange(&job);
    // The list spans all three calls, so this also proves that the first two did not seek.
    EXPECT_EQ(std::vector<int>{1500}, source.seeks);
}

TEST_F(AudioSources, ThreadCountFollowsTheDecoderAffinity) {
    // A processor counts when its bit is set: 0x5 has bits 0 and 2, giving 2, while 0x30 names
    // only processors 4 and 5, beyond the four present. An empty mask means all processors. With
    // 40 processors, bit 0 covers both 0 and 32.
    struct Case {
        int mask, processors, expected;
    } cases[] = {{0x5, 4, 2}, {0x30, 4, 0}, {0, 8, 8}, {0x1, 40, 2}};  // bit i mod 32
    for (const Case& c : cases) {
        SetPrefInt("overall.audio.decAffinity", c.mask);
        GetEngineHost().processorCount = c.processors;
        CAudioSource source;
        EXPECT_EQ(c.expected, source.GetThreadCount()) << c.mask << " on " << c.processors;
    }
}

TEST_F(AudioSources, SourcePathPrefersTheStreamFileThenTheAudioFileThenTheGroup) {
    Task* task = Queue("/clips/a.avi", 3);
    Queue("/clips/b.avi", 3);
    task->audioStreams.resize(1);
    CAudioSource source;
    SetPrefInt("overall.decoding.aid", 1);
    // Both tasks are in group 3. The paths are joined by quote, blank, quote with no outer quotes,
    // so a template that wraps the value in quotes gets one argument for each file.
    EXPECT_EQ("/clips/a.avi\" \"/clips/b.avi", source.GetSourcePath(task));
    task->audioFile = OwnedText("/clips/dub.wav");
    EXPECT_EQ("/clips/a.avi\" \"/clips/b.avi", source.GetSourcePath(task)) << "the audio file is not in use";
    task->flags |= TaskUsesAudioFile;
    EXPECT_EQ("/clips/dub.wav", source.GetSourcePath(task));
    SetPrefInt("overall.decoding.aid", 0);
    task->audioStreams[0].extractedFile = OwnedText("/tmp/track1.ac3");
    // The audio file and its flag are still set, so this shows that the extracted stream goes
    // before them.
    EXPECT_EQ("/tmp/track1.ac3", source.GetSourcePath(task));
}

}  // namespace
