// Whole tasks through the encoders that compress nothing: the stream dumper
// (the player copies the source's stream), the frame dumper (decoded frames
// and samples as files), the null encoder (everything taken, nothing kept)
// and the image sequencer (JPEG stills). The files are read back with
// ffprobe and ffmpeg and compared with the source frame by frame.
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kEncoding = static_cast<int>(TaskState::Encoding);
constexpr int kError = static_cast<int>(TaskState::Error);
constexpr int kWidth = 64, kHeight = 48, kFrames = 25;
constexpr int kFrameBytes = kWidth * kHeight * 3 / 2;

ClipSpec SmallClip(bool audio) {
    ClipSpec spec;
    spec.audio = audio;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.seconds = 1.0;
    return spec;
}

// The MD5 of each decoded frame (ffmpeg's framemd5 lines without the timing fields).
std::vector<std::string> FrameDigests(const std::string& path, const char* stream = "v:0") {
    ProgramResult r = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", std::string("0:") + stream,
                                  "-pix_fmt", "yuv420p", "-f", "framemd5", "-"});
    std::vector<std::string> digests;
    size_t start = 0;
    while (start < r.output.size()) {
        size_t end = r.output.find('\n', start);
        if (end == std::string::npos) end = r.output.size();
        const std::string line = r.output.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        digests.push_back(line.substr(line.rfind(',') + 1));
    }
    return digests;
}

// Frame n of a file as packed RGB at its own size.
std::string RgbFrame(const std::string& path, int n) {
    return RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", "select=eq(n\\," + std::to_string(n) + ")",
                       "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"})
        .output;
}

double MeanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(a.size());
}

// Files bigger than this cannot be written for as long as it lives: a disk
// that fills up, for this process alone (the children it starts write only to pipes).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    sighandler_t oldSignal_;
};

class DumperOutputs : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        if (!ToolAvailable("ffmpeg") || !ToolAvailable("mencoder")) GTEST_SKIP() << "needs ffmpeg and mencoder";
        // The encoder named, not the one the video format would choose.
        Set("overall.video.autoEncoder", "0");
        SetHostCallback(HostRecorder::Callback);
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    // The log lines so far, one a line, for the failure messages.
    std::string Log() const {
        std::string text;
        for (const std::string& line : host.Texts(HostEvent::LogLine)) text += line + "\n";
        return text;
    }
    bool Logged(const std::string& part) const { return Log().find(part) != std::string::npos; }
    int Run(const std::string& source) {
        ResetTaskTable(TheEngineState());
        task = Queue(source);
        if (!task) return -1;
        return TranscodeTask(task);
    }
    HostRecorder host;
    Task* task = nullptr;
};

TEST_F(DumperOutputs, FrameDumperWritesTheDecodedFramesAndSamples) {
    const std::string source = Clip("clip", SmallClip(true));
    const std::vector<std::string> sourceFrames = FrameDigests(source);
    ASSERT_EQ(size_t(kFrames), sourceFrames.size());
    const long long sourceSamples = ProbeSampleCount(source);
    Set("overall.video.encoder", "Frame Dumper");
    struct Case {
        const char* video;
        const char* audio;
        const char* videoFile;
        const char* audioFile;
    } cases[] = {{"0", "0", "clip.y4m", "clip.wav"}, {"1", "1", "clip.yuv", "clip.pcm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoFile);
        Set("videoenc.dumper.video", c.video);
        Set("videoenc.dumper.audio", c.audio);
        ASSERT_EQ(kEncoding, Run(source)) << "error " << static_cast<int>(task->error) << "\n" << Log();
        std::vector<std::string> expected = {c.audioFile, c.videoFile};
        std::vector<std::string> entries = FolderEntries(out);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(expected, entries) << "the files under their final names, nothing else";
        const std::string video = ReadFile(out + c.videoFile), audio = ReadFile(out + c.audioFile);
        if (c.video[0] == '0') {
            EXPECT_EQ(0u, video.rfind("YUV4MPEG2 W64 H48 ", 0)) << video.substr(0, 40);
            EXPECT_EQ(sourceFrames, FrameDigests(out + c.videoFile));
            const std::string wav = out + c.audioFile;
            EXPECT_EQ(0u, audio.rfind("RIFF", 0));
            uint32_t dataSize = 0;
            std::memcpy(&dataSize, audio.data() + 40, 4);
            EXPECT_EQ(audio.size() - 44, dataSize) << "the header tells the samples written";
            EXPECT_NEAR(double(sourceSamples), double(ProbeSampleCount(wav)), 1200);
        } else {
            // Bare frames back to back: the same pictures as the stream's.
            ASSERT_EQ(size_t(kFrames) * kFrameBytes, video.size());
            const std::string raw = out + "frames.y4m";
            ASSERT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p",
                                     "-s", "64x48", "-i", out + c.videoFile, "-f", "yuv4mpegpipe", raw})
                             .exitCode);
            EXPECT_EQ(sourceFrames, FrameDigests(raw));
            RemoveFile(raw.c_str(), 0);
            EXPECT_NEAR(double(sourceSamples) * 4, double(audio.size()), 1200 * 4) << "16-bit stereo, no header";
            EXPECT_NE(0u, audio.rfind("RIFF", 0));
        }
        for (const std::string& name : entries) RemoveFile((out + name).c_str(), 0);
    }
}

TEST_F(DumperOutputs, FrameDumperOnAFullDiskFailsAndLeavesNoFile) {
    const std::string source = Clip("clip", SmallClip(true));
    Set("overall.video.encoder", "Frame Dumper");
    {
        FileSizeLimit full(50 * 1000);
        EXPECT_EQ(kError, Run(source));
    }
    // The frames or the samples, whichever reached the limit first.
    EXPECT_TRUE(task->error == TaskError::VideoEncoder || task->error == TaskError::AudioEncoder);
    EXPECT_TRUE(Logged("Unable to write " + out + "clip.")) << Log();
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(out)) << "nothing half-written is left";
}

TEST_F(DumperOutputs, NullEncoderTakesEveryFrameAndWritesNothing) {
    Set("overall.video.encoder", "Null Video Encoder");
    ASSERT_EQ(kEncoding, Run(Clip("clip", SmallClip(true)))) << "error " << static_cast<int>(task->error) << "\n" << Log();
    EXPECT_EQ(kFrames, task->videoProgress.frames);
    EXPECT_GT(task->audioProgress.bytes, 44100 * 4 * 9 / 10) << "the samples were taken too";
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(out));
}

TEST_F(DumperOutputs, StreamDumperCopiesTheSourceStream) {
    VELQ_REQUIRE_TOOL("mplayer");
    Set("overall.video.encoder", "Video Stream Dumper");
    for (bool audio : {false, true}) {
        SCOPED_TRACE(audio ? "with sound" : "video alone");
        // MPEG-2 in a program stream: the player's dump of it is the bare stream
        // (its dumps of H.264 from MP4 or Matroska, and of MPEG-4 from AVI, are not).
        ClipSpec spec = SmallClip(audio);
        spec.container = "mpg";
        spec.videoCodec = "mpeg2video";
        const std::string source = Clip(audio ? "sound" : "clip", spec);
        const std::vector<std::string> sourceFrames = FrameDigests(source);
        ASSERT_EQ(size_t(kFrames), sourceFrames.size());
        ASSERT_EQ(kEncoding, Run(source)) << "error " << static_cast<int>(task->error) << "\n" << Log();
        const std::string name = audio ? "sound.264" : "clip.264";
        EXPECT_EQ(out + name, task->destFile.str()) << "not an Xvid stream";
        EXPECT_EQ(std::vector<std::string>{name}, FolderEntries(out));
        const std::vector<std::string> dumped = FrameDigests(out + name);
        if (!audio) {
            // The stream as it lay in the file: the same pictures decode from it.
            EXPECT_EQ(sourceFrames, dumped);
        } else {
            // The video alone, every picture of the source in it in order.
            EXPECT_EQ(0, ProbeClip(out + name).audioStreams);
            EXPECT_NE(dumped.end(), std::search(dumped.begin(), dumped.end(), sourceFrames.begin(), sourceFrames.end()));
        }
        RemoveFile((out + name).c_str(), 0);
    }
}

TEST_F(DumperOutputs, ImageSequencerWritesTheChosenFramesAsPictures) {
    Set("overall.video.encoder", "Image Sequencer");
    Set("videoenc.imageseq.frameInterval", "10");
    // Lossless, so that every frame of the moving test picture differs from the next.
    ClipSpec spec = SmallClip(true);
    spec.videoCodec = "ffv1";
    const std::string source = Clip("clip", spec);
    ASSERT_EQ(kEncoding, Run(source)) << "error " << static_cast<int>(task->error) << "\n" << Log();
    std::vector<std::string> entries = FolderEntries(out);
    std::sort(entries.begin(), entries.end());
    ASSERT_EQ((std::vector<std::string>{"clip_010.JPG", "clip_020.JPG"}), entries);
    for (int n : {10, 20}) {
        const std::string picture = out + "clip_0" + std::to_string(n) + ".JPG";
        const ClipFacts facts = ProbeClip(picture);
        EXPECT_EQ(kWidth, facts.width);
        EXPECT_EQ(kHeight, facts.height);
        // The colours of frame n (counted from 1), through the job's RGB conversion and JPEG's loss.
        const std::string pixels = RgbFrame(picture, 0);
        EXPECT_LT(MeanDifference(RgbFrame(source, n - 1), pixels), 8.0) << picture;
    }
}

TEST_F(DumperOutputs, ImageSequencerOnAFullDiskFailsAndLeavesNoPicture) {
    Set("overall.video.encoder", "Image Sequencer");
    Set("videoenc.imageseq.frameInterval", "5");
    const std::string source = Clip("clip", SmallClip(false));
    {
        FileSizeLimit full(1000);
        EXPECT_EQ(kError, Run(source));
    }
    EXPECT_EQ(TaskError::VideoEncoder, task->error);
    EXPECT_TRUE(Logged("Unable to save image file " + out + "clip_005.JPG")) << Log();
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(out));
}

}  // namespace
