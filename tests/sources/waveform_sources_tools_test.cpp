// WAV files of every layout FFmpeg writes, mono channel files and BIN/CUE
// disc tracks, transcoded through the task run with the real scan, sources
// and encoders: the samples that arrive are those of the input.
#include "core/job/transcode_job.h"
#include "sources/disc_access.h"
#include "sources/wave_file_source.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/sources/disc_image_fixture.h"
#include "tests/support/run_program.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// TranscodeTask's result is compared with this as an int, while task->state is compared with the
// enum itself.
constexpr int kEncoding = static_cast<int>(TaskState::Encoding);

// A tone per channel, each its own frequency, for two seconds.
std::string Tones(int channels, double amplitude = 0.8) {
    std::string expr;
    // Tones(2) gives "0.800000*sin(250*2*PI*t)|0.800000*sin(470*2*PI*t)". As no two channels sound
    // alike, swapped or repeated channels show up in a comparison.
    for (int c = 0; c < channels; ++c)
        expr += (c ? "|" : "") + std::to_string(amplitude) + "*sin(" + std::to_string(220 * (c + 1) + 30) + "*2*PI*t)";
    // Two seconds at 44100 Hz are 88200 frames, the count the length checks below are built on.
    return "aevalsrc=" + expr + ":s=44100:d=2";
}

// The file's samples as FFmpeg decodes them, in a raw format.
std::string Decode(const std::string& path, const std::string& format, const std::vector<std::string>& input = {}) {
    std::vector<std::string> argv = {"ffmpeg", "-v", "error"};
    // The extra options go in front of -i, because ffmpeg applies options to the input or output
    // that follows them.
    argv.insert(argv.end(), input.begin(), input.end());
    for (const char* a : {"-i", path.c_str(), "-f", format.c_str(), "-"}) argv.emplace_back(a);
    return RunProgram(argv).output;
}

// The largest difference between two streams of 16-bit samples; -1 when their lengths differ.
int LargestDifference(const std::string& a, const std::string& b) {
    // A length mismatch has its own value, so that it can be told from equal streams, which give
    // 0.
    if (a.size() != b.size()) return -1;
    int largest = 0;
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        // Little-endian pairs: the bytes 80 FF become 0xFF80, which is -128. Each byte passes
        // through uint8_t first, since a negative char would otherwise spread its sign over the
        // high byte.
        const int x = static_cast<int16_t>(static_cast<uint8_t>(a[i]) | static_cast<uint8_t>(a[i + 1]) << 8);
        const int y = static_cast<int16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8);
        largest = std::max(largest, std::abs(x - y));
    }
    return largest;
}

class WaveformSourcesTools : public TaskRunTest {
protected:
    // GTEST_SKIP leaves SetUp at once and the test body does not run, so the settings after the
    // loop may count on all three tools being there.
    void SetUp() override {
        TaskRunTest::SetUp();
        for (const char* tool : {"ffmpeg", "flac", "lame"})
            if (!ToolAvailable(tool)) GTEST_SKIP() << "needs " << tool;
        // FLAC is lossless, which is what lets the tests compare decoded output with the input
        // byte for byte. A test for another format sets it again before it queues its task.
        Set("overall.audio.format", "FLAC");
    }
    // The task's output: ran to its end, the output's name in out/.
    std::string Transcode(Task* task, const std::string& outputName) {
        // The check does not stop the test, and the path comes back even after a failed run. The
        // caller's own comparison then reports a second failure.
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        return out + outputName;
    }
    // The first of args must be the lavfi expression, as it lands directly behind -i; what follows
    // it are output options.
    std::string Make(const std::string& name, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(dir.file(name));
        EXPECT_EQ(0, RunProgram(argv).exitCode) << name;
        return dir.file(name);
    }
};

TEST_F(WaveformSourcesTools, EveryWavLayoutReachesFlacWithItsOwnSamples) {
    const std::vector<std::string> bitexact = {"-fflags", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1"};
    struct Case {
        std::string name;
        std::vector<std::string> args;  // after the lavfi input
        std::string format;              // what the output holds
        // With 0 the decoded bytes must be identical; any other value sends the case to
        // LargestDifference.
        int tolerance;
    };
    // The format column is the depth at which both sides are decoded: 24-bit input is compared in
    // full, while 32-bit, float and 8-bit input are compared as 16-bit samples. The float case has
    // an amplitude of 1.3, so its peaks lie beyond full scale and must be clipped.
    std::vector<Case> cases = {
        {"list", {Tones(2), "-c:a", "pcm_s16le"}, "s16le", 0},
        {"plain44", {Tones(2), "-c:a", "pcm_s16le"}, "s16le", 0},
        {"surround", {Tones(6), "-c:a", "pcm_s16le"}, "s16le", 0},
        {"deep", {Tones(2), "-c:a", "pcm_s24le"}, "s24le", 0},
        {"s32", {Tones(2), "-c:a", "pcm_s32le"}, "s16le", 0},
        {"float", {Tones(2, 1.3), "-c:a", "pcm_f32le"}, "s16le", 1},
        {"u8mono", {Tones(1), "-c:a", "pcm_u8"}, "s16le", 0},
    };
    // Index 1 is "plain44", so the order of the first two cases matters. These options keep
    // FFmpeg's own tags out of the file, leaving the two cases with the same sound but different
    // headers.
    cases[1].args.insert(cases[1].args.end(), bitexact.begin(), bitexact.end());
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = Make(c.name + ".wav", c.args);
        Task* task = Queue(wav);
        ASSERT_NE(nullptr, task);
        const std::string flac = Transcode(task, c.name + ".flac");
        const std::string expected = Decode(wav, c.format);
        // Frames times bytes per sample times channels: "deep" needs 88200 * 3 * 2 = 529200 bytes,
        // "u8mono" 88200 * 2 * 1 = 176400. Without this check, two failed decodes would compare
        // equal as empty strings.
        ASSERT_EQ(88200u * (c.format == "s24le" ? 3 : 2) * (c.name == "surround" ? 6 : c.name == "u8mono" ? 1 : 2),
                  expected.size());
        const std::string got = Decode(flac, c.format);
        if (c.tolerance == 0) EXPECT_TRUE(got == expected) << got.size() << " bytes, not " << expected.size();
        else EXPECT_EQ(1, std::max(1, LargestDifference(got, expected)));
    }
}

TEST_F(WaveformSourcesTools, PipeWavAndTrailingChunkEndWhereTheirSamplesEnd) {
    // FFmpeg on a pipe cannot write its sizes: they stay unknown.
    const std::string piped = RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", Tones(2), "-c:a", "pcm_s16le",
                                          "-f", "wav", "pipe:1"}).output;
    // A plain PCM WAV header takes 44 bytes, so anything longer holds sound as well.
    ASSERT_GT(piped.size(), 44u);
    ASSERT_TRUE(WriteFile(dir.file("pipe.wav"), piped));
    // A tag after the data chunk, which is no sound.
    const std::string plain = Make("after.wav", {Tones(2), "-c:a", "pcm_s16le", "-fflags", "+bitexact", "-flags:a",
                                                 "+bitexact", "-map_metadata", "-1"});
    // Taken before the chunk is appended. It serves for both files, since they are made from the
    // same tones in the same sample format.
    const std::string samples = Decode(plain, "s16le");
    // The size field is 32 in little-endian order, and its length of 4 is given because the zero
    // bytes would end a C string. Taken for sound, the 40 added bytes would show as 10 extra
    // stereo frames.
    ASSERT_TRUE(WriteFile(plain, ReadFile(plain) + "LIST" + std::string("\x20\0\0\0", 4) + std::string(32, '\x55')));
    for (const char* name : {"pipe", "after"}) {
        SCOPED_TRACE(name);
        Task* task = Queue(dir.file(std::string(name) + ".wav"));
        ASSERT_NE(nullptr, task);
        EXPECT_TRUE(Decode(Transcode(task, std::string(name) + ".flac"), "s16le") == samples);
    }
}

// The player's identification reports a video stream in FFmpeg's RF64 files,
// which would make the task a video job: the source is read here directly.
TEST_F(WaveformSourcesTools, FfmpegRf64FileGivesItsSamples) {
    const std::string wav = Make("rf64.wav", {Tones(2), "-c:a", "pcm_s16le", "-rf64", "always"});
    Task task;
    SetString(&task.source, wav.c_str());
    TranscodeJob job;
    job.task = &task;
    CWaveFileSource source;
    // Open comes first, then SetRange, then the reads, all on the same job.
    ASSERT_TRUE(source.Open(&job));
    source.SetRange(&job);
    std::string got;
    std::vector<char> buffer(10000);
    // Zero and negative results both end the loop, so a read error shows as missing bytes in the
    // comparison. The 352800 bytes of sound do not divide by 10000, so at least one read fills the
    // buffer only in part.
    for (int n; (n = source.ReadAudio(buffer.data(), static_cast<int>(buffer.size()))) > 0;) got.append(buffer.data(), static_cast<size_t>(n));
    source.Close();
    EXPECT_TRUE(got == Decode(wav, "s16le")) << got.size() << " bytes";
}

TEST_F(WaveformSourcesTools, StartsInsideTheFileAreSampleExact) {
    const std::string list = Make("list.wav", {Tones(2), "-c:a", "pcm_s16le"});
    const std::string deep = Make("deep.wav", {Tones(2), "-c:a", "pcm_s24le"});
    for (const auto& [wav, format] : {std::pair{list, std::string("s16le")}, std::pair{deep, std::string("s24le")}}) {
        SCOPED_TRACE(wav);
        Task* task = Queue(wav);
        ASSERT_NE(nullptr, task);
        // The range is in milliseconds: 1500 is frame 1.5 * 44100 = 66150, and 2000 is the end of
        // the two-second file.
        task->begin = 1500;
        task->end = 2000;
        const std::string name = wav.substr(wav.rfind('/') + 1);
        const std::string got = Decode(Transcode(task, name.substr(0, name.size() - 4) + ".flac"), format);
        const size_t frame = format == "s24le" ? 6 : 4;
        // The expected part starts at 66150 * 4 = 264600 bytes for 16-bit stereo and at 66150 * 6
        // = 396900 for 24-bit. It runs to the end of the file, hence no length.
        EXPECT_TRUE(got == Decode(wav, format).substr(66150 * frame)) << got.size() << " bytes";
    }
}

TEST_F(WaveformSourcesTools, Mp3KeepsTheSampleCount) {
    Set("overall.audio.format", "MP3");
    const std::string wav = Make("tone.wav", {Tones(2), "-c:a", "pcm_s16le"});
    Task* task = Queue(wav);
    ASSERT_NE(nullptr, task);
    const long long samples = ProbeSampleCount(Transcode(task, "tone.mp3"));
    // MP3 is lossy and stored in frames of 1152 samples, so only the count is checked, to within
    // one frame. A failed probe gives -1 and falls far outside.
    EXPECT_NEAR(88200, samples, 1152);
}

TEST_F(WaveformSourcesTools, ComposerMapsMonoFilesToChannels) {
    Set("overall.audio.autoSource", "0");
    Set("overall.audio.source", "Waveform Channel Composer");
    Set("overall.audio.channels", "5.1 channels");
    // Channel c is fed by file 7 - c.
    for (int c = 1; c <= 6; ++c) {
        Make("mix" + std::to_string(c) + ".wav", {"sine=frequency=" + std::to_string(200 * c) + ":duration=2", "-ac", "1",
                                                  "-c:a", "pcm_s16le"});
        // Channel 1 takes file 6 and channel 6 takes file 1. The reversed order proves that the
        // settings are followed, which a straight mapping could not.
        Set(("audiofilter.channels.channel" + std::to_string(c)).c_str(), std::to_string(7 - c).c_str());
    }
    // Only the first file is queued; the other five come in through the numbers in the channel
    // settings.
    Task* task = Queue(dir.file("mix1.wav"));
    ASSERT_NE(nullptr, task);
    const std::string got = Decode(Transcode(task, "mix1.flac"), "s16le");
    // A frame has six channels of two bytes, 12 bytes in all. The loop below relies on this size
    // when it cuts out samples.
    ASSERT_EQ(88200u * 12, got.size());
    for (int c = 0; c < 6; ++c) {
        // Here c counts from 0, so channel c + 1 is fed by file 7 - (c + 1) = 6 - c.
        const std::string mono = Decode(dir.file("mix" + std::to_string(6 - c) + ".wav"), "s16le");
        std::string channel;
        // Takes one channel out of the interleaved frames: for c = 2 these are bytes 4 and 5 of
        // each 12.
        for (size_t f = 0; f < 88200; ++f) channel.append(got, f * 12 + static_cast<size_t>(c) * 2, 2);
        EXPECT_TRUE(channel == mono) << "channel " << c + 1;
    }
}

TEST_F(WaveformSourcesTools, ComposerRefusesMissingStereoAndEightBitFiles) {
    Set("overall.audio.autoSource", "0");
    Set("overall.audio.source", "Waveform Channel Composer");
    Set("overall.audio.channels", "Stereo");
    // The first file is a proper 16-bit mono file, so a refusal must come from the second.
    Make("a1.wav", {"sine=duration=1", "-ac", "1", "-c:a", "pcm_s16le"});
    struct Case {
        const char* second;
        std::vector<std::string> args;
    } cases[] = {
        {"missing", {}},
        {"stereo", {"sine=duration=1", "-ac", "2", "-c:a", "pcm_s16le"}},
        {"8-bit", {"sine=duration=1", "-ac", "1", "-c:a", "pcm_u8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        // Each case starts without a second file, so the one with empty args really lacks it,
        // whatever ran before.
        std::remove(dir.file("a2.wav").c_str());
        if (!c.args.empty()) Make("a2.wav", c.args);
        Task* task = Queue(dir.file("a1.wav"));
        ASSERT_NE(nullptr, task);
        EXPECT_NE(kEncoding, TranscodeTask(task));
        EXPECT_EQ(TaskState::Error, task->state);
    }
}

TEST_F(WaveformSourcesTools, DiscTracksReachFlacAsTheImageHoldsThem) {
    InitDiscAccess(kDiscAccessCdrom);
    const DiscImage image = MakeTwoTrackImage(dir);
    const std::string bin = ReadFile(image.bin);
    const struct {
        int track;
        // Sectors count from the start of the image. One holds 2352 bytes, which is 588 stereo
        // frames of 16 bits: track 1 has 225 * 588 = 132300 samples, and track 2 starts at byte
        // 225 * 2352 = 529200.
        size_t firstSector, sectors;
    } cases[] = {{1, 0, 225}, {2, 225, 163}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        Task* task = Queue(image.Track(c.track));
        ASSERT_NE(nullptr, task);
        const std::string flac = Transcode(task, "Track0" + std::to_string(c.track) + ".flac");
        EXPECT_EQ(static_cast<long long>(c.sectors * 588), ProbeSampleCount(flac));
        EXPECT_TRUE(Decode(flac, "s16le") == bin.substr(c.firstSector * 2352, c.sectors * 2352));
    }
    ShutdownDiscAccess();
}

}  // namespace
