// The built options handed to the installed mplayer and mencoder on small
// lavfi clips: every table case must be accepted, and the options that shape
// the output must shape it as meant (frame sizes and byte order, channel gains).
#include "core/media/color_space.h"
#include "platform/command_line.h"
#include "tests/sources/option_cases.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace option_cases;

namespace {

// What the tools print when they refuse an option or a filter.
const char* const kComplaints[] = {"Unknown option", "doesn't exist", "rror parsing", "Couldn't", "must be",
                                   "not available", "Cannot load", "Cannot find codec", "Fatal", "Assertion"};

// The result is the first fragment in table order, not the earliest one in the output. An empty
// string means that nothing matched. A fragment such as "rror parsing" leaves out its first letter
// so that it fits both spellings.
std::string Complaint(const std::string& output) {
    for (const char* c : kComplaints)
        if (output.find(c) != std::string::npos) return c;
    return std::string();
}

// The order is the fixed head, then the built options, then the tail. MPlayer runs pass the clip
// as the tail, while MEncoder runs name it in the head and leave the tail empty. The option string
// is split by CommandLineToArgv, so no shell takes part in the quoting.
std::vector<std::string> Join(std::vector<std::string> argv, const std::string& options,
                              const std::vector<std::string>& tail) {
    for (std::string& a : CommandLineToArgv(options)) argv.push_back(a);
    argv.insert(argv.end(), tail.begin(), tail.end());
    return argv;
}

// Runs and checks that the tool took every option; the output when it did.
std::string RunAccepted(const std::vector<std::string>& argv) {
    ProgramResult r = RunProgram(argv, true);
    std::string line;
    for (const std::string& a : argv) line += " " + a;
    // These are EXPECT checks because a function that returns a value can't use ASSERT. After a
    // failure the output is still returned and the caller goes on with its own checks.
    EXPECT_EQ(0, r.exitCode) << line << "\n" << r.output;
    // An exit code of 0 is not enough by itself: the output must also hold none of the known
    // complaints. Comparing with "" makes a failure name the fragment that was found.
    EXPECT_EQ("", Complaint(r.output)) << line << "\n" << r.output;
    return r.output;
}

// The tools are checked before the defaults are loaded. Each test gets a new fixture object and so
// a directory of its own, which is why the tests can reuse names such as clip.mkv.
class ToolRun : public ::testing::Test {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("mplayer");
        VELQ_REQUIRE_TOOL("mencoder");
        VELQ_REQUIRE_TOOL("ffmpeg");
        LoadDefaults();
    }
    // A 2 s 160x120 clip with a stereo 44.1 kHz track, in the form the extension names.
    std::string Clip(const std::string& path) {
        // The path needs an extension: substr(1) drops the dot, and on an empty extension it would
        // throw.
        std::string ext = std::filesystem::path(path).extension().string().substr(1);
        std::string name = std::filesystem::path(path).stem().string();
        // Raw samples and raw frames have no container, so ffmpeg writes them directly. Two
        // seconds make 352800 bytes of pcm (44100 x 2 channels x 2 bytes x 2 s), or 50 yuv frames
        // of 28800 bytes.
        if (ext == "pcm" || ext == "yuv") {
            bool audio = ext == "pcm";
            std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i"};
            argv.push_back(audio ? "sine=frequency=440:sample_rate=44100:duration=2"
                                 : "testsrc2=size=160x120:rate=25:duration=2");
            if (audio) argv.insert(argv.end(), {"-ac", "2", "-f", "s16le"});
            else argv.insert(argv.end(), {"-pix_fmt", "yuv420p", "-f", "rawvideo"});
            argv.push_back(path);
            EXPECT_EQ(0, RunProgram(argv).exitCode) << path;
            return path;
        }
        ClipSpec spec;
        spec.audio = true;
        spec.container = ext;
        // Both of these are sound-only clips, and the 264 form below is the reverse, a bare video
        // stream without a track.
        if (ext == "m4a" || ext == "ogg") spec.video = false;
        if (ext == "ogg") spec.audioCodec = "libvorbis";
        if (ext == "264") {
            spec.audio = false;
            spec.videoCodec = "libx264";
        }
        std::string made = MakeClip(dir.path(), name, spec);
        // MakeClip puts the name together from the directory, the stem and the container. The
        // check holds only for paths directly inside dir, and it shows that the options built for
        // the path name the file that was made.
        EXPECT_EQ(path, made);
        return made;
    }
    TempDir dir;
};

// Each table has a fixture class of its own because the class carries the case type that GetParam
// returns, and the suites below are instantiated by class name.
class AudioRun : public ToolRun, public ::testing::WithParamInterface<AudioCase> {};
class VideoRun : public ToolRun, public ::testing::WithParamInterface<VideoCase> {};
class InputRun : public ToolRun, public ::testing::WithParamInterface<InputCase> {};

TEST_P(AudioRun, MPlayerTakesTheChain) {
    std::string clip = Clip(dir.file("clip.mkv"));
    std::string options = BuildAudio(GetParam(), clip, dir.path());
    std::string out = dir.file("out.wav");
    std::string log = RunAccepted(Join({"mplayer", "-nolirc", "-vo", "null", "-ao", "pcm:fast:file=" + out}, options,
                                       {clip}));
    EXPECT_EQ(std::string::npos, log.find("no sound")) << log;
    // The untouched track would be about 352800 bytes and a mono mix about half of that, so the
    // floor leaves room for chains that shrink the sound but not for a nearly empty file.
    EXPECT_GT(std::filesystem::file_size(out), 100000u);
}
INSTANTIATE_TEST_SUITE_P(Table, AudioRun,
                         ::testing::ValuesIn(Only(AudioCases(), [](const AudioCase& c) { return c.run; })),
                         CaseName<AudioCase>);

// MEncoder delivers whole frames of the picture the chain makes.
TEST_P(VideoRun, MEncoderTakesTheChain) {
    const VideoCase& c = GetParam();
    std::string clip = Clip(dir.file("clip.mkv"));
    std::string options = BuildVideo(c, clip, dir.path());
    int space = c.colorSpace;
    // A negative colour space means that the case fixes no output layout. Scaling to I420 is then
    // added behind the case's own filters, so that the size of a frame is known: 160x120 gives
    // 28800 bytes.
    if (space < 0) {
        options += " -vf-add scale -vf-add format=i420";
        space = kColorI420;
    }
    std::string out = dir.file("frames.raw");
    // With -noskip and -mc 0 MEncoder doesn't drop or repeat frames to keep in step with the
    // sound, so the number of frames follows the clip and the filters.
    RunAccepted(Join({"mencoder", clip, "-nosound", "-noskip", "-mc", "0", "-ovc", "raw", "-of", "rawvideo", "-o", out},
                     options, {}));
    uintmax_t frame = static_cast<uintmax_t>(GetFrameSize(c.pictureWidth, c.pictureHeight, space));
    uintmax_t size = std::filesystem::file_size(out);
    EXPECT_EQ(0u, size % frame) << size << " bytes are not whole frames of " << frame;
    // The clip has 50 frames (2 s at 25 fps). The floor of 40 allows a chain to lose a few at the
    // ends.
    EXPECT_GE(size / frame, 40u);
}
// Cases without a picture width are left out, since the test needs the picture size to work out
// the frame size.
INSTANTIATE_TEST_SUITE_P(Table, VideoRun,
                         ::testing::ValuesIn(Only(VideoCases(), [](const VideoCase& c) { return c.pictureWidth > 0; })),
                         CaseName<VideoCase>);

TEST_P(InputRun, ToolTakesTheOptions) {
    const InputCase& c = GetParam();
    MakeFiles(c, dir.path());
    // A source that begins with "{dir}/" names a clip that Clip has to make in the form of its
    // extension. For other sources the common Matroska clip is played.
    bool ownClip = c.source.rfind("{dir}/", 0) == 0;
    std::string clip = Clip(ownClip ? Expand(c.source, dir.path()) : dir.file("clip.mkv"));
    std::string options = BuildInput(c, dir.path());
    // For MEncoder only the acceptance of the options counts, so the frames are thrown away and
    // nothing is measured.
    if (c.forMEncoder) {
        RunAccepted(Join({"mencoder", clip, "-nosound", "-ovc", "raw", "-vf", "scale,format=i420", "-of", "rawvideo",
                          "-o", "/dev/null"},
                         options, {}));
        return;
    }
    std::string log = RunAccepted(
        Join({"mplayer", "-nolirc", "-vo", "null", "-ao", "pcm:fast:file=/dev/null", "-frames", "10"}, options,
             {clip}));
    // The ogg clip has nothing but sound, so a run that finds none has not read it. Other forms,
    // such as 264 and yuv, have no track to find.
    if (c.source.find(".ogg") != std::string::npos) {
        EXPECT_EQ(std::string::npos, log.find("no sound")) << log;
    }
}
INSTANTIATE_TEST_SUITE_P(Table, InputRun,
                         ::testing::ValuesIn(Only(InputCases(), [](const InputCase& c) { return c.run; })),
                         CaseName<InputCase>);

// The RGB32 and BGR32 layouts come out of MEncoder as the pipe defines them:
// four bytes a pixel, blue first for RGB32, red first for BGR32.
TEST_F(ToolRun, ThirtyTwoBitFramesInThePipesByteOrder) {
    std::string clip = dir.file("orange.mkv");
    // The three components differ widely (255, 128, 16), so swapped bytes can't pass unnoticed.
    // FFV1 is lossless and bgr0 keeps the clip in RGB.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "color=c=0xFF8010:size=160x120:rate=25:duration=1", "-c:v", "ffv1", "-pix_fmt", "bgr0",
                             clip})
                     .exitCode);
    for (int space : {kColorRGB32, kColorBGR32}) {
        Scene scene(clip);
        std::string out = dir.file("frames.raw");
        RunAccepted(Join({"mencoder", clip, "-nosound", "-noskip", "-mc", "0", "-ovc", "raw", "-of", "rawvideo", "-o",
                          out},
                         BuildVideoFilterOptions(scene.task, scene.output, nullptr, true, space), {}));
        std::string frames = ReadFile(out);
        size_t frame = static_cast<size_t>(GetFrameSize(160, 120, space));
        // This and the next check are ASSERTs because the modulo and the byte reads below rely on
        // a known frame size and on frames being there.
        ASSERT_EQ(160u * 120u * 4u, frame);
        ASSERT_GE(frames.size(), 20 * frame);
        EXPECT_EQ(0u, frames.size() % frame);
        // The bytes are those of the first pixel. Without the cast to unsigned, 0xFF could be read
        // as -1 where char is signed.
        auto byte = [&](int i) { return static_cast<unsigned char>(frames[static_cast<size_t>(i)]); };
        int red = space == kColorRGB32 ? byte(2) : byte(0);
        int green = byte(1);
        int blue = space == kColorRGB32 ? byte(0) : byte(2);
        EXPECT_NEAR(0xFF, red, 4) << space;
        EXPECT_NEAR(0x80, green, 6) << space;
        EXPECT_NEAR(0x10, blue, 6) << space;
    }
}

// RMS of each channel of a WAV file of 16-bit or float samples (MPlayer
// writes float once a filter of the chain works in float), full scale 1.
std::vector<double> ChannelLevels(const std::string& wav, int channels) {
    // The chunks are found by the first occurrence of their names, and a file without either name
    // gives silence on every channel. The 8 added to each position skips the name and the size
    // field.
    std::string bytes = ReadFile(wav);
    std::vector<double> sums(static_cast<size_t>(channels), 0.0);
    size_t fmt = bytes.find("fmt "), data = bytes.find("data");
    if (fmt == std::string::npos || data == std::string::npos) return sums;
    uint16_t tag = 0;
    std::memcpy(&tag, bytes.data() + fmt + 8, 2);
    const bool isFloat = tag == 3;
    const size_t width = isFloat ? 4 : 2;
    size_t count = 0;
    // The stated chunk size is not used: samples are read up to the end of the file, and an
    // incomplete last frame is left out.
    for (size_t at = data + 8; at + width * channels <= bytes.size(); at += width * channels, ++count) {
        for (int ch = 0; ch < channels; ++ch) {
            const char* p = bytes.data() + at + width * static_cast<size_t>(ch);
            double v;
            if (isFloat) {
                float f;
                std::memcpy(&f, p, 4);
                v = f;
            } else {
                int16_t i;
                std::memcpy(&i, p, 2);
                v = i / 32768.0;
            }
            sums[static_cast<size_t>(ch)] += v * v;
        }
    }
    // Without a single frame the level is 0, which avoids a division by zero. A constant sample of
    // 16384 would give 0.5.
    for (double& s : sums) s = count ? std::sqrt(s / static_cast<double>(count)) : 0.0;
    return sums;
}

// Measured gains per channel raise the first channel and lower the second by
// their own decibels, not the whole track by one of them.
TEST_F(ToolRun, PerChannelGainsApplyToTheirChannels) {
    ClipSpec spec;
    spec.video = false;
    spec.audio = true;
    spec.container = "wav";
    std::string clip = MakeClip(dir.path(), "tone", spec);
    ASSERT_FALSE(clip.empty());
    SetPrefFromText("audiofilter.volume.normalization", "Measured gain per channel");
    SetPrefFromText("audiofilter.volume.clipping", "false");
    Scene scene(clip);
    scene.AddJob(1);
    // In this mode the volume field holds the gain of the first channel and peak that of the
    // second. Opposite signs make a gain applied to the whole track fail one of the two checks at
    // the end.
    scene.audio().volume = 6.0f;
    scene.audio().peak = -6.0f;
    std::string out = dir.file("gained.wav");
    RunAccepted(Join({"mplayer", "-nolirc", "-vo", "null", "-ao", "pcm:fast:file=" + out},
                     BuildAudioFilterOptions(scene.task, &scene.audio(), false), {clip}));
    std::string plain = dir.file("plain.wav");
    // The same clip without filters is the reference, so only the ratio counts and not how loud
    // the tone is. Plus 6 dB is a factor of about 1.995, minus 6 dB about 0.501.
    RunAccepted({"mplayer", "-nolirc", "-vo", "null", "-ao", "pcm:fast:file=" + plain, clip});
    std::vector<double> before = ChannelLevels(plain, 2), after = ChannelLevels(out, 2);
    // A silent reference would make the ratio below meaningless, so the test stops here.
    ASSERT_GT(before[0], 0.01);
    EXPECT_NEAR(6.0, 20.0 * std::log10(after[0] / before[0]), 0.2);
    EXPECT_NEAR(-6.0, 20.0 * std::log10(after[1] / before[1]), 0.2);
}

}  // namespace
