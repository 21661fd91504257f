// The encoders that compress nothing: the stream dumper's player command and
// extension, the frame dumper's files, and the null encoder that keeps nothing.
#include "core/media/wav_header.h"
#include "encoders/frame_dumper.h"
#include "encoders/null_video_encoder.h"
#include "encoders/stream_dumper.h"
#include "encoders/video_encoder_factory.h"
#include "tests/encoders/encoder_scene.h"
#include "platform/command_line.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace encoder_scene;

namespace {

// Descriptors open in this process, to see that nothing was left open.
int OpenDescriptors() {
    int count = 0;
    // F_GETFD only reads a descriptor's flags and gives -1 for one that is not open, so the
    // probing changes nothing. The count is useful only against an earlier one.
    for (int fd = 0; fd < 1024; ++fd)
        if (fcntl(fd, F_GETFD) != -1) ++count;
    return count;
}

TEST(DumperEncoders, FactoryMakesEachByItsType) {
    LoadDefaults();
    const struct {
        int type;
        const char* name;
    } cases[] = {{13, "Image Sequencer"}, {14, "Video Stream Dumper"}, {15, "Frame Dumper"}, {16, "Null Video Encoder"}};
    for (const auto& c : cases) {
        auto encoder = CreateVideoEncoder(c.type);
        ASSERT_TRUE(encoder) << c.type;
        EXPECT_STREQ(c.name, encoder->GetName());
        // No format list: every audio and video format and container is taken.
        EXPECT_TRUE(encoder->IsFormatSupported("H.264"));
        EXPECT_TRUE(encoder->IsFormatSupported("MKV"));
        // Only the stream dumper has a program, whose end the heartbeat watches.
        EXPECT_EQ(c.type == 14 ? 0u : uint32_t(VideoEncNoConsole), encoder->flags);
    }
}

// The format is matched without regard to case, and only XviD gives m4v. Any other case here, even
// a dumper with no job, falls back to 264.
TEST(DumperEncoders, StreamDumperExtensionFollowsTheStreamFormat) {
    LoadDefaults();
    const struct {
        const char* format;  // null: no format text; "-": no video stream
        const char* extension;
    } cases[] = {{"XviD", "m4v"}, {"xvid", "m4v"}, {"AVC", "264"}, {nullptr, "264"}, {"-", "264"}};
    for (const auto& c : cases) {
        Scene scene;
        // Null matches neither branch and leaves the format as Scene made it, unset.
        if (c.format && std::strcmp(c.format, "-") == 0) scene.task.videoStreams.clear();
        else if (c.format) scene.task.videoStreams.front().format = OwnedText(c.format);
        CVideoStreamDumper dumper;
        dumper.SetJob(&scene.job);
        EXPECT_STREQ(c.extension, dumper.GetExtension()) << (c.format ? c.format : "none");
    }
    CVideoStreamDumper unattached;
    EXPECT_STREQ("264", unattached.GetExtension());
}

TEST(DumperEncoders, StreamDumperCommandAndPasses) {
    LoadDefaults();
    Apply({{"videosrc.mplayer.path", "/usr/bin/mplayer"}});
    for (bool quiet : {false, true}) {
        // Set before Prepare, which builds the command and chooses between the two quiet options
        // by it.
        TheEngineState().quiet = quiet;
        Scene scene;
        CVideoStreamDumper dumper;
        ASSERT_TRUE(dumper.Prepare(&scene.job));
        const std::string command = dumper.GetCommandLine();
        EXPECT_EQ(std::string("\"/usr/bin/mplayer\" \"$(SourceFile)\"") + (quiet ? " -really-quiet" : " -quiet") +
                      " -vo null -vc null -dumpvideo -dumpfile \"$(DestFile)\"",
                  command);
    }
    // The flag is global, so it is put back for whatever runs next in this process.
    TheEngineState().quiet = false;
    // The dumpers compress nothing, so both refuse more than one pass in Prepare.
    for (int passes : {2, 3}) {
        Scene scene;
        scene.job.passes = passes;
        CVideoStreamDumper stream;
        CVideoFrameDumper frames;
        EXPECT_FALSE(stream.Prepare(&scene.job)) << passes;
        EXPECT_FALSE(frames.Prepare(&scene.job)) << passes;
    }
}

// The two setting values choose the form of each file: "0" gives y4m and wav, "1" gives bare yuv
// and pcm. The flags repeat that choice for the checks.
struct DumpCase {
    const char* video;
    const char* audio;
    const char* videoName;
    const char* audioName;
    bool y4m;
    bool wav;
};

TEST(DumperEncoders, FrameDumperWritesItsFilesInTheChosenForms) {
    const DumpCase cases[] = {
        {"0", "0", "clip.y4m", "clip.wav", true, true},
        {"1", "1", "clip.yuv", "clip.pcm", false, false},
    };
    constexpr int kFrameBytes = 64 * 48 * 3 / 2, kFrames = 3;
    const std::string frame(kFrameBytes, '\x5a');
    const std::string samples(4000, '\x11');
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(c.videoName);
        LoadDefaults();
        Apply({{"videoenc.dumper.video", c.video}, {"videoenc.dumper.audio", c.audio}});
        TempDir dir;
        Scene scene;
        CVideoFrameDumper dumper;
        scene.Attach(dumper);
        // Attach only turns video on. Audio must be on before Run, which creates the files.
        dumper.takesAudio = true;
        ASSERT_TRUE(dumper.Open(&scene.job));
        ASSERT_TRUE(dumper.Prepare(&scene.job));
        // The template carries no extension, because Run gets one base name and makes two files
        // from it: "clip" becomes "clip.y4m" and "clip.wav".
        EXPECT_STREQ("$(DestDir)$(SourceFileName)", dumper.GetCommandLine());
        // The framing only tells the caller to send framed data. The dumper adds no y4m header
        // itself, as the comparison of the video file below shows.
        EXPECT_EQ(c.y4m ? kFramingY4m : 0, dumper.framing);
        EXPECT_STREQ(c.y4m ? "y4m" : "yuv", dumper.GetExtension());
        ASSERT_TRUE(dumper.Run(dir.file("clip").c_str()));
        EXPECT_EQ(nullptr, dumper.process.get()) << "no program is started";
        WavHeader header;
        // The -1 stands for a length not yet known; the true sizes come once the samples are
        // written.
        InitWavHeader(header, 44100, 2, 16, -1);
        const WavHeader handed = header;
        ASSERT_TRUE(dumper.WriteAudioHeader(header));
        for (int i = 0; i < kFrames; ++i) ASSERT_EQ(kFrameBytes, dumper.WriteVideo(frame.data(), kFrameBytes));
        ASSERT_EQ(4000, dumper.WriteAudio(samples.data(), 4000));
        // Each stream ends on its own, video as 0 and audio as 1.
        dumper.Finish(0);
        dumper.Finish(1);
        dumper.Close();
        // Three frames of 4608 bytes, 13824 in all, and nothing else in either form.
        EXPECT_EQ(std::string().append(kFrames * kFrameBytes, '\x5a'), ReadFile(dir.file(c.videoName)));
        const std::string audio = ReadFile(dir.file(c.audioName));
        if (!c.wav) {
            EXPECT_EQ(samples, audio) << "bare samples, no header";
            continue;
        }
        ASSERT_EQ(44u + samples.size(), audio.size());
        WavHeader kept;
        std::memcpy(&kept, audio.data(), sizeof kept);
        // The header as handed over, its sizes those of the samples written.
        EXPECT_EQ(0, std::memcmp(&handed, &kept, offsetof(WavHeader, riffSize)));
        // The two comparisons step around riffSize and dataSize, the only fields allowed to
        // change.
        EXPECT_EQ(0, std::memcmp(&handed.waveId, &kept.waveId, offsetof(WavHeader, dataSize) - offsetof(WavHeader, waveId)));
        EXPECT_EQ(4000u, kept.dataSize);
        // The RIFF size leaves out its own first 8 bytes: 4000 samples bytes + 44 - 8 = 4036.
        EXPECT_EQ(4036u, kept.riffSize);
        EXPECT_EQ(samples, audio.substr(44));
    }
}

TEST(DumperEncoders, FrameDumperTakesItsNameAsTheJobQuotesIt) {
    LoadDefaults();
    TempDir dir;
    Scene scene;
    CVideoFrameDumper dumper;
    scene.Attach(dumper);
    ASSERT_TRUE(dumper.Open(&scene.job));
    ASSERT_TRUE(dumper.Prepare(&scene.job));
    // "$(DestDir)$(SourceFileName)" with a blank in the name: each value quoted where it stands.
    const std::string command = QuoteArgument(dir.path() + "/") + QuoteArgument("my \"clip\"");
    // Run splits its text as a command line. The two quoted pieces touch, so they join into one
    // argument, and the quotes within the name survive.
    ASSERT_TRUE(dumper.Run(command.c_str())) << command;
    EXPECT_EQ(4, dumper.WriteVideo("abcd", 4));
    dumper.Finish(0);
    dumper.Close();
    EXPECT_EQ("abcd", ReadFile(dir.file("my \"clip\".y4m")));
    EXPECT_FALSE(dumper.Run("two names")) << "a command of more than one argument names no file";
}

TEST(DumperEncoders, FrameDumperThatCannotCreateAFileLeavesNothingOpen) {
    LoadDefaults();
    TempDir dir;
    // A folder where the audio file would go: not even root can open it for writing.
    ASSERT_EQ(0, mkdir(dir.file("clip.wav").c_str(), 0755));
    // Counted after the folder is made and before any dumper exists, so a difference can only come
    // from the runs below.
    const int before = OpenDescriptors();
    // With audio on, "clip.y4m" can be created before "clip.wav" fails, so Run has to close a file
    // it already opened. With audio off, the missing folder stops the video file itself.
    for (bool audio : {true, false}) {
        Scene scene;
        CVideoFrameDumper dumper;
        scene.Attach(dumper);
        dumper.takesAudio = audio;
        ASSERT_TRUE(dumper.Open(&scene.job));
        ASSERT_TRUE(dumper.Prepare(&scene.job));
        const std::string base = audio ? dir.file("clip") : dir.file("no such folder/clip");
        EXPECT_FALSE(dumper.Run(base.c_str())) << base;
        EXPECT_EQ(-1, dumper.videoIn);
        EXPECT_EQ(-1, dumper.audioIn);
        // Checked while the dumper is still alive and without a Close, so the cleaning up must be
        // Run's own.
        EXPECT_EQ(before, OpenDescriptors());
        EXPECT_EQ(-1, dumper.WriteVideo("x", 1));
    }
}

// The empty command is valid here, and Run succeeds without a process. The writes report the full
// length, so the caller sees an encoder that keeps up, while outputBytes stays 0. WaitStarted has
// nothing to wait for and returns true at once.
TEST(DumperEncoders, NullEncoderTakesEverythingAndStartsNothing) {
    LoadDefaults();
    Scene scene;
    CNullVideoEncoder encoder;
    scene.Attach(encoder);
    encoder.takesAudio = true;
    ASSERT_TRUE(encoder.Open(&scene.job));
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    EXPECT_STREQ("", encoder.GetCommandLine());
    EXPECT_STREQ("out", encoder.GetExtension());
    ASSERT_TRUE(encoder.Run(encoder.GetCommandLine()));
    EXPECT_EQ(nullptr, encoder.process.get());
    EXPECT_EQ(0, encoder.GetProcessId());
    const std::string frame(4608, '\0');
    for (int length : {1, 4608}) EXPECT_EQ(length, encoder.WriteVideo(frame.data(), length));
    EXPECT_EQ(4608, encoder.WriteAudio(frame.data(), 4608));
    EXPECT_TRUE(encoder.WaitStarted(nullptr));
    encoder.Finish(0);
    encoder.Finish(1);
    encoder.Close();
    EXPECT_EQ(0u, encoder.outputBytes);
}

}  // namespace
