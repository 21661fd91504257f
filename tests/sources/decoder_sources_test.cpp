// The decoder-tool sources without their tools: the command lines they
// build (paths as single arguments, the options each setting gives), the
// raw-file source's chunks, and the Windows Media tool's headers read from
// pipes written here.
#include "core/tools/child_process.h"
#include "core/media/color_space.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/job/video_source.h"
#include "platform/command_line.h"
#include "platform/pipe.h"
#include "sources/decoder_audio_source.h"
#include "sources/ffmpeg_audio_source.h"
#include "sources/ffmpeg_video_source.h"
#include "sources/jm_video_source.h"
#include "sources/mencoder_audio_source.h"
#include "sources/mencoder_video_source.h"
#include "sources/tool_start.h"
#include "sources/video_file_source.h"
#include "sources/vlc_video_source.h"
#include "sources/wm_video_source.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool HasArgument(const std::string& line, const std::string& argument) {
    const std::vector<std::string> argv = CommandLineToArgv(line);
    return std::find(argv.begin(), argv.end(), argument) != argv.end();
}

bool Has(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

using DecoderSources = SourceTest;

// A path that a shell or a second split would change reaches every tool as one argument.
TEST_F(DecoderSources, PathsReachEachToolAsOneArgument) {
    const std::string path = "/clips/a \"b\" $(true) `c` d.mkv";
    Task* task = QueueVideo(path.c_str(), 160, 120);
    TranscodeJob job;
    job.task = task;
    AudioStreamInfo audio;
    audio.sampleRate = 48000;
    audio.channels = 2;
    task->audioStreams.push_back(audio);
    CMEncoderVideoSource mencoder;
    CFFmpegVideoSource ffmpeg;
    CVLCSource vlc;
    CWMVideoSource wm;
    CJMDecSource jm;
    CMEncoderAudioSource mencoderAudio;
    const std::string lines[] = {mencoder.BuildCommandLine(task, &job, 7), ffmpeg.BuildCommandLine(task, &job, 7),
                                 vlc.BuildCommandLine(task, &job, 7, -1), wm.BuildCommandLine(task, 7, 8),
                                 jm.BuildCommandLine(task, 7), mencoderAudio.BuildCommandLine(&job, 7)};
    for (const std::string& line : lines) EXPECT_TRUE(HasArgument(line, path)) << line;

    // The paths of a joined group stay arguments of their own behind the decoder's -i.
    Task* first = Queue("/clips/reel 1.264", 3);
    Queue("/clips/reel 2.264", 3);
    const std::vector<std::string> argv = CommandLineToArgv(jm.BuildCommandLine(first, 7));
    const std::vector<std::string> expected = {"-i", "/clips/reel 1.264", "-i", "/clips/reel 2.264"};
    EXPECT_NE(argv.end(), std::search(argv.begin(), argv.end(), expected.begin(), expected.end()));
}

TEST_F(DecoderSources, FFmpegTimesAndPictureOptions) {
    Task* task = QueueVideo("/clips/a.mkv", 720, 576);
    TranscodeJob job;
    job.duration = 90500;
    CFFmpegVideoSource source;
    std::string line = source.BuildCommandLine(task, &job, 7);
    EXPECT_TRUE(Has(line, " -t 90.5")) << line;
    EXPECT_FALSE(Has(line, " -ss ")) << line;
    EXPECT_FALSE(Has(line, " -vf ")) << "nothing to change in the picture: " << line;
    job.startTime = 1500;
    EXPECT_TRUE(Has(source.BuildCommandLine(task, &job, 7), " -ss 1.5 -t 90.5"));

    // A border of 8 above and below becomes the pad filter; crop and scale follow the same way.
    struct Case {
        std::vector<std::pair<const char*, const char*>> settings;
        const char* filters;
    } cases[] = {
        {{{"videofilter.expand.y", "8"}, {"videofilter.expand.height", "592"}}, " -vf pad=720:592:0:8 "},
        {{{"videofilter.crop.mode", "1"}, {"videofilter.crop.left", "9"}, {"videofilter.crop.top", "4"},
          {"videofilter.crop.width", "700"}, {"videofilter.crop.height", "560"}},
         " -vf crop=702:560:8:4 "},
        {{{"videofilter.scale.enabled", "true"}, {"videofilter.scale.width", "352"}, {"videofilter.scale.height", "288"}},
         " -vf scale=352:288 "},
        {{{"videofilter.deint.mode", "1"}}, " -vf yadif "},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        for (auto [key, value] : c.settings) ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key;
        line = source.BuildCommandLine(task, nullptr, 7);
        EXPECT_TRUE(Has(line, c.filters)) << c.filters << " in " << line;
        EXPECT_FALSE(Has(line, "-pad") || Has(line, "-crop") || Has(line, "-deinterlace")) << line;
    }
}

TEST_F(DecoderSources, VlcTimesOnlyForFilesAndAudioOnlyOnItsOwnPipe) {
    TranscodeJob job;
    job.startTime = 2000;
    job.duration = 5000;
    CVLCSource source;
    Task* local = QueueVideo("/clips/a.mkv", 160, 120);
    std::string line = source.BuildCommandLine(local, &job, 7, -1);
    EXPECT_TRUE(Has(line, " --start-time=2 --run-time=5")) << line;
    EXPECT_TRUE(HasArgument(line, "--yuv-file=/dev/fd/7")) << line;
    EXPECT_TRUE(HasArgument(line, "--aout=none")) << "no audio pipe, no audio output: " << line;
    EXPECT_FALSE(Has(line, "/dev/fd/0")) << line;
    EXPECT_TRUE(HasArgument(source.BuildCommandLine(local, &job, 7, 9), "--audiofile-file=/dev/fd/9"));
    Task* network = QueueVideo("http://example.invalid/live.ts", 160, 120);
    line = source.BuildCommandLine(network, &job, 7, -1);
    EXPECT_FALSE(Has(line, "--start-time") || Has(line, "--run-time")) << line;
}

TEST_F(DecoderSources, MEncoderKeepsEveryFrameWhereSyncAllows) {
    Task* task = QueueVideo("/clips/a.mkv", 160, 120);
    TranscodeJob job;
    job.audioTracks = 1;
    struct Case {
        const char* frameSkip;
        bool carriesAudio;
        bool keepsEveryFrame;
    } cases[] = {{"Disabled", true, true}, {"Auto", true, false}, {"Auto", false, true}, {"Enabled", false, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ThePrefs().SetFromText("videosrc.mencoder.frameSkip", c.frameSkip));
        CMEncoderVideoSource source;
        source.carriesAudio = c.carriesAudio;
        const std::string line = source.BuildCommandLine(task, &job, 7);
        EXPECT_EQ(c.keepsEveryFrame, Has(line, " -mc 0")) << c.frameSkip << " " << c.carriesAudio << ": " << line;
    }
}

// Encoders refuse a 4:2:0 picture of an odd size: the sources cut its last row or column off, never scale it.
TEST_F(DecoderSources, OddPicturesLoseTheirLastRowOrColumn) {
    struct Case {
        int width, height;
        const char* colorSpace;
        const char* mencoderTail;
        const char* ffmpegFilters;
    } cases[] = {
        {721, 405, "Auto", " -vf-add scale=721:405 -vf-add crop=720:404:0:0 -vf-add format=i420 ", "crop=720:404:0:0"},
        {721, 405, "I422", " -vf-add scale=721:405 -vf-add crop=720:405:0:0 -vf-add format=422p ", "crop=720:404:0:0"},
        {721, 405, "RGB24", " -vf-add scale=721:405 -vf-add format=rgb24 ", "crop=720:404:0:0"},
        {720, 404, "Auto", " -vf-add scale=720:404 -vf-add format=i420 ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.colorSpace);
        ASSERT_TRUE(ThePrefs().SetFromText("overall.video.csp", c.colorSpace));
        Task* task = QueueVideo("/clips/a.mp4", c.width, c.height);
        TranscodeJob job;
        job.LoadSettings(task, false);
        CMEncoderVideoSource mencoder;
        const std::string line = mencoder.BuildCommandLine(task, &job, 7);
        EXPECT_TRUE(Has(line, c.mencoderTail)) << line;
        EXPECT_EQ(c.ffmpegFilters, BuildFFmpegPictureFilters(task));
    }
}

// This MEncoder drops the first frames of a Theora picture cropped out of a larger coded frame unless told not to crop.
TEST_F(DecoderSources, MEncoderDecodesTheoraUncropped) {
    Task* task = QueueVideo("/clips/a.ogv", 160, 120);
    const std::pair<const char*, const char*> cases[] = {
        {"Theora", " -lavdopts threads=2:o=apply_cropping=0 "},  // mediainfo's name
        {"theo", " -lavdopts threads=2:o=apply_cropping=0 "},    // the identify pass's
        {"VP8", " -lavdopts threads=2 "},
    };
    for (const auto& [format, options] : cases) {
        SetString(&task->videoStreams.front().format, format);
        CMEncoderVideoSource source;
        const std::string line = source.BuildCommandLine(task, nullptr, 7);
        EXPECT_TRUE(Has(line, options)) << format << ": " << line;
    }
}

// The last chunk of the file is delivered too, however short.
TEST_F(DecoderSources, RawFileComesInChunksWithItsTail) {
    TempDir dir;
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(WriteFile(dir.file("raw.yuv"), bytes));
    Task* task = Queue(dir.file("raw.yuv").c_str(), 0);
    std::unique_ptr<CVideoSource> source = CreateVideoSource(9);
    ASSERT_TRUE(source->OpenVideo(task, nullptr) && source->ReadHeader(nullptr));
    EXPECT_EQ(kColorRaw, source->format.colorSpace);
    std::vector<char> chunk(static_cast<size_t>(source->frameSize));
    std::string read;
    std::vector<int> sizes;
    for (int n; (n = source->ReadFrame(chunk.data())) > 0;) {
        sizes.push_back(n);
        read.append(chunk.data(), static_cast<size_t>(n));
    }
    EXPECT_EQ((std::vector<int>{65536, 65536, 65536, 3392}), sizes);
    EXPECT_TRUE(read == bytes);
    EXPECT_EQ(-1, source->ReadFrame(chunk.data())) << "the end stays the end";
    source->Close();
    std::unique_ptr<CVideoSource> missing = CreateVideoSource(9);
    EXPECT_FALSE(missing->OpenVideo(Queue(dir.file("none.yuv").c_str(), 0), nullptr));
}

// Writes the bytes into a new pipe and returns its read end.
int PipeWith(const std::string& bytes) {
    PipeFds fds;
    if (OpenPipe(fds, false) != 0) return -1;
    WriteFd(fds.write, bytes.data(), bytes.size());
    CloseFd(fds.write);
    return fds.read;
}

std::string Int32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// A tool's YUV4MPEG2 stream of a size its layout cannot carry whole is refused, so the next source type takes the task.
TEST_F(DecoderSources, Y4mStreamOfAnOddSubsampledSizeIsRefused) {
    struct Case {
        const char* header;
        bool ok;
    } cases[] = {
        {"YUV4MPEG2 W320 H240 F25:1 Ip A1:1\n", true},
        {"YUV4MPEG2 W321 H241 F25:1 Ip A1:1\n", false},
        {"YUV4MPEG2 W320 H241 F25:1 Ip A1:1\n", false},
        {"YUV4MPEG2 W320 H241 F25:1 Ip A1:1 C422\n", true},
        {"YUV4MPEG2 W321 H241 F25:1 Ip A1:1 C444\n", true},
    };
    for (const Case& c : cases) {
        CFFmpegVideoSource source;
        source.videoFd = PipeWith(c.header);
        EXPECT_EQ(c.ok, source.ReadHeader(nullptr)) << c.header;
        source.CloseFd(source.videoFd);
    }
}

TEST_F(DecoderSources, WindowsMediaHeadersByTheirCounts) {
    VideoFormat sent{kColorYUY2, 320, 240, 'p', 25, 1};
    const std::string video(reinterpret_cast<const char*>(&sent), 24);
    struct Case {
        std::string videoPipe, audioPipe;
        bool carriesAudio, ok;
    } cases[] = {
        {Int32(24) + video, Int32(12) + Int32(2) + Int32(16) + Int32(48000), true, true},
        {Int32(24) + video, Int32(20) + Int32(1) + Int32(16) + Int32(22050) + Int32(0) + Int32(0), true, true},
        {Int32(24) + video, "", false, true},
        {Int32(40) + video + video, "", false, false},  // longer than the record
        {Int32(-8) + video, "", false, false},           // a negative count is no count
        {Int32(24) + video.substr(0, 10), "", false, false},
        {Int32(24) + video, Int32(25) + std::string(25, '\1'), true, false},
        {Int32(24) + video, Int32(-1), true, false},
        {Int32(24) + video, Int32(12) + Int32(2), true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        CWMVideoSource source;
        source.carriesAudio = c.carriesAudio;
        source.videoFd = PipeWith(c.videoPipe);
        source.audioFd = PipeWith(c.audioPipe);
        ASSERT_EQ(c.ok, source.ReadHeader(nullptr));
        if (c.ok) {
            EXPECT_EQ(kColorYUY2, source.format.colorSpace);
            EXPECT_EQ(320 * 240 * 2, source.frameSize);
        }
        if (c.ok && c.carriesAudio) {
            EXPECT_EQ(c.audioPipe.size() == 16 ? 48000u : 22050u, source.header.sampleRate);
        }
        source.CloseFd(source.videoFd);
        source.CloseFd(source.audioFd);
    }
}

}  // namespace

namespace {

// MEncoder's PCM has no header: the one made for it follows what the options ask the chain to deliver.
TEST_F(DecoderSources, MEncoderAudioHeaderFollowsTheChain) {
    struct Case {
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
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        for (auto [key, value] : c.settings) ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key;
        TranscodeJob job;
        job.task = Queue("/clips/a.mkv", 0);
        AudioStreamInfo audio;
        audio.sampleRate = 48000;
        audio.channels = 6;
        job.task->audioStreams.push_back(audio);
        CMEncoderAudioSource source;
        const std::string line = source.BuildCommandLine(&job, 7);
        EXPECT_EQ(c.rate, source.header.sampleRate) << line;
        EXPECT_EQ(c.channels, source.header.channels) << line;
        EXPECT_EQ(16, source.header.bitsPerSample);
    }
}

// FFmpeg reads a bare second path as an output, which "-y" overwrites: each
// file of a join group must be an input of its own.
TEST_F(DecoderSources, FFmpegAudioOfAJoinGroupTakesEveryFileAsAnInput) {
    ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    TranscodeJob job;
    job.task = Queue("/clips/a.mkv", 3);
    Queue("/clips/b c.mkv", 3);
    Queue("/clips/other.mkv", 0);
    CFFmpegAudioSource source;
    const std::vector<std::string> argv = CommandLineToArgv(source.BuildCommandLine(&job, 7));
    const std::vector<std::string> inputs{"-i", "/clips/a.mkv", "-i", "/clips/b c.mkv", "-filter_complex",
                                          "[0:a:0][1:a:0]concat=n=2:v=0:a=1"};
    EXPECT_NE(argv.end(), std::search(argv.begin(), argv.end(), inputs.begin(), inputs.end()));
    EXPECT_EQ(argv.end(), std::find(argv.begin(), argv.end(), "/clips/other.mkv"));

    TranscodeJob alone;
    alone.task = Queue("/clips/d.mkv", 0);
    const std::vector<std::string> single = CommandLineToArgv(source.BuildCommandLine(&alone, 7));
    EXPECT_EQ(argv.end() - argv.begin() - 4, single.end() - single.begin()) << "one input, no filter";
}

// LAME and wvunpack read one file and take a second path as their output: a
// join group is left to another source, and FLAC's decoder takes it whole.
TEST_F(DecoderSources, SingleInputDecodersLeaveAJoinGroupAlone) {
    ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    TempDir dir;
    const std::string second = dir.file("b.mp3");
    WriteFile(second, "the user's file");
    TranscodeJob job;
    job.task = Queue(dir.file("a.mp3").c_str(), 5);
    Queue(second.c_str(), 5);
    AudioStreamInfo audio;
    audio.sampleRate = 44100;
    audio.channels = 2;
    job.task->audioStreams.push_back(audio);
    CLameDecoder lame;
    CWavPackDecoder wavpack;
    EXPECT_FALSE(lame.Open(&job));
    EXPECT_FALSE(wavpack.Open(&job));
    EXPECT_EQ("the user's file", ReadFile(second));
    CFLACDecoder flac;
    const std::vector<std::string> argv = CommandLineToArgv(flac.BuildCommandLine(&job));
    EXPECT_NE(argv.end(), std::find(argv.begin(), argv.end(), second)) << "flac -c decodes both, one after another";
}

// The start check ends on the tool's first bytes or its exit, and a tool that
// dies without output still fails it (the shell stands in for a decoder).
TEST_F(DecoderSources, StartCheckPassesOnOutputOrASuccessfulEndOnly) {
    const struct {
        const char* script;  // %d: the pipe end the tool writes to
        bool started;
    } cases[] = {{"echo frame >&%d; exec sleep 30", true},
                 {"exit 3", false},
                 {"exit 0", true},
                 {"exec sleep 30", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        int readFd = -1, writeFd = -1;
        ASSERT_TRUE(CreatePipePair(&readFd, &writeFd));
        std::string script = c.script;
        const size_t mark = script.find("%d");
        if (mark != std::string::npos) script.replace(mark, 2, std::to_string(writeFd));
        CChildProcess tool(0);
        const std::string line = "/bin/sh -c " + QuoteArgument(script);
        EXPECT_EQ(c.started, StartDecoder(tool, StartWay::Spawn, line, writeFd, readFd, 200));
        EXPECT_EQ(-1, writeFd) << "the program's copy of the tool's end is closed";
        if (mark != std::string::npos) {
            char text[5] = {};
            EXPECT_EQ(5, ReadFd(readFd, text, sizeof text));
        }
        tool.Kill();
        CloseFd(readFd);
    }
}

}  // namespace
