// The source bases on a real decoder. The decoder-tool families come later,
// so the test has a small source of its own that runs a real ffmpeg child
// writing raw frames and a WAVE stream to two inherited pipes; everything it
// reads goes through the bases: the header by its chunks, PCM within the
// range, frames up to the limit, and the close that ends the child.
#include "core/tools/child_process.h"
#include "core/host/engine_host.h"
#include "core/media/color_space.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/job/video_source.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// ffmpeg's name of the layout a ColorSpace code asks for.
const char* PixelFormat(int colorSpace) {
    switch (colorSpace) {
        case kColorI422: return "yuv422p";
        case kColorRGB24: return "rgb24";
        case kColorRGB32: return "bgra";  // word A R G B: in memory B G R A
        case kColorBGR32: return "rgba";
        default: return "yuv420p";
    }
}

// The test's own source: ffmpeg from the job's start, with no end of its
// own, so the bases' frame limit and audio range must end the delivery.
class FFmpegChildTestSource : public CVideoSource {
public:
    std::string sampleCodec = "pcm_s16le";

    bool OpenVideo(Task* task, TranscodeJob* job) override {
        CreateProcessObject(0);
        int videoWrite = -1;
        int audioWrite = -1;
        if (!CreatePipePair(&videoFd, &videoWrite)) return false;
        std::vector<int> inherit{videoWrite};
        std::string command = QuoteArgument("ffmpeg") + " -nostdin -loglevel error";
        if (job->startTime) command += " -ss " + FormatFixed(job->startTime / 1000.0, 3);
        command += " -i \"" + GetVideoSourcePath(task, " -i ") + "\" -map 0:v -f rawvideo -pix_fmt " +
                   PixelFormat(format.colorSpace) + " pipe:" + FormatInt(videoWrite);
        if (carriesAudio && CreatePipePair(&audioFd, &audioWrite)) {
            inherit.push_back(audioWrite);
            command += " -map 0:a -f wav -c:a " + sampleCodec + " pipe:" + FormatInt(audioWrite);
        }
        bool started = process->Spawn(command.c_str(), nullptr, nullptr, inherit);
        for (int fd : inherit) close(fd);
        return started && CVideoSource::OpenVideo(task, job);
    }

    bool ReadHeader(TranscodeJob* job) override {
        if (carriesAudio) {
            if (!ReadWavHeaderFrom(audioFd)) return false;
            SetRange(job);
            end = uint64_t(job->duration) * header.bytesPerSecond / 1000 + rangeSlack;
        }
        SetupFrames(job);
        return true;
    }

    uint64_t rangeSlack = 0;  // bytes past the range's last whole sample frame
};

class SourcesOnFFmpeg : public SourceTest {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        SourceTest::SetUp();
    }
    void Prepare(FFmpegChildTestSource& source, const std::string& clip, int colorSpace, bool withAudio) {
        task = QueueVideo(clip.c_str(), 160, 120);
        job.colorSpace = colorSpace;
        PrefillVideoSource(source, *task, job, withAudio);
    }
    // A 160x120 25 fps clip, with a 44.1 kHz stereo track when asked.
    std::string Clip(double seconds, bool audio) {
        ClipSpec spec;
        spec.seconds = seconds;
        spec.audio = audio;
        return MakeClip(dir.path(), "clip", spec);
    }
    TempDir dir;
    Task* task = nullptr;
    TranscodeJob job;
};

// Reads frames and audio at once, as the job's two decode threads do.
struct Delivered {
    int frames = 0;
    uint64_t audioBytes = 0;
    std::vector<uint8_t> firstFrame;
    std::vector<uint8_t> firstAudio;
};

Delivered ReadAll(CVideoSource& source) {
    Delivered got;
    std::thread audio([&] {
        std::vector<uint8_t> buffer(32768);
        for (int n; (n = source.ReadAudio(buffer.data(), int(buffer.size()))) > 0;) {
            if (got.firstAudio.empty()) got.firstAudio.assign(buffer.begin(), buffer.begin() + n);
            got.audioBytes += uint64_t(n);
        }
    });
    std::vector<uint8_t> frame(size_t(source.frameSize) + kFramePadding);
    while (source.ReadFrame(frame.data()) == source.frameSize)
        if (got.frames++ == 0) got.firstFrame = frame;
    audio.join();
    return got;
}

TEST_F(SourcesOnFFmpeg, PcmOverARangeAndFramesUpToTheLimitWithATestSourceOnFFmpeg) {
    std::string clip = Clip(2.0, true);
    ASSERT_FALSE(clip.empty());
    struct Case {
        const char* codec;
        uint16_t formatTag, blockAlign;
    } cases[] = {{"pcm_s16le", kWavFormatPcm, 4}, {"pcm_f32le", kWavFormatFloat, 8}};
    for (const Case& c : cases) {
        FFmpegChildTestSource source;
        source.sampleCodec = c.codec;
        source.rangeSlack = c.blockAlign / 2;  // half a sample frame: never delivered
        Prepare(source, clip, kColorI420, true);
        job.startTime = 500;
        job.duration = 1000;
        ASSERT_TRUE(source.OpenVideo(task, &job)) << c.codec;
        ASSERT_TRUE(source.ReadHeader(&job)) << c.codec;
        EXPECT_EQ(c.formatTag, source.header.formatTag) << "the format tag as the decoder wrote it";
        EXPECT_EQ(c.blockAlign, source.header.blockAlign);
        EXPECT_EQ(44100u, source.header.sampleRate);
        Delivered got = ReadAll(source);
        EXPECT_EQ(25, got.frames) << "1 s at 25 fps";
        EXPECT_EQ(44100u * c.blockAlign, got.audioBytes) << c.codec << ": 1 s of whole sample frames";
        if (c.formatTag == kWavFormatFloat && got.firstAudio.size() >= 64) {
            float samples[16];
            std::memcpy(samples, got.firstAudio.data(), sizeof samples);
            for (float s : samples) EXPECT_LE(std::fabs(s), 1.0f) << "read as float samples";
        }
        pid_t child = source.GetProcessId();
        ASSERT_GT(child, 0);
        source.Close();  // ffmpeg still has a second to write: it is killed
        EXPECT_EQ(-1, kill(child, 0));
        EXPECT_EQ(ESRCH, errno);
        EXPECT_EQ(0, source.videoFd);
        EXPECT_EQ(0, source.audioFd);
        task->Free();
    }
}

TEST_F(SourcesOnFFmpeg, PackedRgbRequestsGetThatLayoutWithATestSourceOnFFmpeg) {
    std::string clip = dir.file("red.mkv");
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                             "color=c=red:s=160x120:r=25:d=0.4", "-c:v", "ffv1", clip})
                     .exitCode);
    struct Case {
        int colorSpace;
        int red, blue;  // byte offsets in a pixel
    } cases[] = {{kColorRGB32, 2, 0}, {kColorBGR32, 0, 2}, {kColorRGB24, 0, 2}};
    for (const Case& c : cases) {
        FFmpegChildTestSource source;
        Prepare(source, clip, c.colorSpace, false);
        ASSERT_TRUE(source.OpenVideo(task, &job));
        ASSERT_TRUE(source.ReadHeader(&job));
        EXPECT_EQ(GetFrameSize(160, 120, c.colorSpace), source.frameSize);
        Delivered got = ReadAll(source);
        EXPECT_EQ(10, got.frames) << "whole frames to the end: the size matches what the decoder sends";
        ASSERT_FALSE(got.firstFrame.empty());
        EXPECT_GT(got.firstFrame[c.red], 240) << c.colorSpace;
        EXPECT_LT(got.firstFrame[c.blue], 16) << c.colorSpace;
        if (c.colorSpace != kColorRGB24) {
            EXPECT_EQ(255, got.firstFrame[3]) << "alpha last in memory";
        }
        source.Close();
        task->Free();
    }
}

TEST_F(SourcesOnFFmpeg, DecoderPriorityFollowsTheProcessorCountWithATestSourceOnFFmpeg) {
    std::string clip = Clip(4.0, false);
    ASSERT_FALSE(clip.empty());
    struct Case {
        int processors, nice;
    } cases[] = {{2, 10}, {3, 0}};  // below normal on two processors or fewer
    for (const Case& c : cases) {
        GetEngineHost().processorCount = c.processors;
        FFmpegChildTestSource source;
        Prepare(source, clip, kColorI420, false);
        ASSERT_TRUE(source.OpenVideo(task, &job));
        source.SetDecoderPriority();
        errno = 0;
        EXPECT_EQ(c.nice, getpriority(PRIO_PROCESS, id_t(source.GetProcessId()))) << c.processors;
        source.Close();
        task->Free();
    }
}

TEST_F(SourcesOnFFmpeg, TwoSourcesSideBySideInOneStackWithATestSourceOnFFmpeg) {
    std::string clip = Clip(0.4, false);
    ASSERT_FALSE(clip.empty());
    auto main = std::make_unique<FFmpegChildTestSource>();
    Prepare(*main, clip, kColorI420, false);
    main->next = std::make_unique<FFmpegChildTestSource>();
    PrefillVideoSource(*main->next, *task, job, false);
    VideoFormat layout{kColorI420, 320, 120};
    std::vector<uint8_t> picture(size_t(GetFrameSize(320, 120, kColorI420)) + kFramePadding);
    for (CVideoSource* s = main.get(); s; s = s->next.get()) {
        ASSERT_TRUE(s->OpenVideo(task, &job));
        ASSERT_TRUE(s->ReadHeader(&job));
    }
    int frames = 0;
    for (;; ++frames) {
        int x = 0;
        bool ended = false;
        for (CVideoSource* s = main.get(); s; s = s->next.get(), x += 160)
            ended |= s->ReadFrameInto(picture.data(), layout, x, 0) != s->frameSize;
        if (ended) break;
        ASSERT_EQ(0, std::memcmp(picture.data(), picture.data() + 160, 160)) << "the same clip on both halves";
    }
    EXPECT_EQ(10, frames) << "0.4 s at 25 fps, then both pipes end";
    for (CVideoSource* s = main.get(); s; s = s->next.get()) s->Close();
}

}  // namespace
