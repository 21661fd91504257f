// The Xvid encoder on the real libxvidcore: frames of a lavfi clip in each
// colour space the encoder takes, one and two passes, the bitrate and the
// quantiser of quality mode as they show in the stream, and streamed output;
// ffprobe reads back the MPEG-4 stream's size and frame count.
#include "core/job/variables.h"
#include "core/media/color_space.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "encoders/xvid_encoder.h"
#include "kzcommon/file_utils.h"
#include "tests/encoders/encoder_scene.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace encoder_scene;

namespace {

// Encodes a raw two-second clip with the real xvidcore and judges the result from outside, by
// ffprobe, file sizes and the statistics file. SetUp makes the clip once per test as I420 frames,
// and Encode sends them through Open, Prepare, Run, WriteVideo, Finish and Close for each pass.
// The tests that need something between those steps, such as a reader thread, a pause or a first
// pass alone, make the calls themselves. The scene's job carries format, bitrate and pass numbers
// into the encoder, so it must be set before Open.
constexpr int kWidth = 160, kHeight = 120, kFrames = 50, kFps = 25;
// A full luma plane and two chroma planes of a quarter each: 160 * 120 * 3 / 2 = 28800 bytes per
// frame.
constexpr int kI420Bytes = kWidth * kHeight * 3 / 2;

// "codec,width,height,frames" of the first video stream.
std::string ProbeVideo(const std::string& path) {
    // With -count_frames ffprobe decodes the stream to count, as a bare MPEG-4 stream states no
    // total. The csv form without a section name leaves a line like "mpeg4,160,120,50".
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                  "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path});
    // The line end has to go, because the callers compare the whole text.
    std::string text = r.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Holds the temporary folder, the scene and the path of the raw clip for each test, so no output
// or statistics file is left over from another one.
class XvidTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ToolAvailable("ffmpeg") || !ToolAvailable("ffprobe")) GTEST_SKIP() << "needs ffmpeg and ffprobe";
        LoadDefaults();
        Apply({{"overall.task.tempdir", dir.path() + "/"}});
        ClipSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        // The cast keeps a fraction if the frame count is ever not a multiple of the rate; now it
        // is 50 / 25 = 2 seconds.
        spec.seconds = static_cast<double>(kFrames) / kFps;
        spec.container = "yuv";
        spec.videoCodec = "rawvideo";
        i420 = dir.file("frames.yuv");
        // MakeClip forms the file name from folder, name and container, and it has to agree with
        // the path kept in i420.
        ASSERT_EQ(i420, MakeClip(dir.path(), "frames", spec));
        // 50 frames of 28800 bytes are 1440000; a clip of another length would upset every later
        // frame count and bitrate.
        ASSERT_EQ(static_cast<size_t>(kFrames * kI420Bytes), ReadFile(i420).size());
        scene.job.format = VideoFormat{kColorI420, kWidth, kHeight, 'p', kFps, 1, 1, 1, 0};
        scene.job.videoBitrate = 300;
    }
    // The clip's frames in an ffmpeg pixel format.
    std::string Frames(const char* pixelFormat) {
        const std::string converted = dir.file(std::string("frames.") + pixelFormat);
        // Raw video has no header, so ffmpeg must be told size and pixel format. The size is
        // written out here and has to follow kWidth and kHeight. A failed conversion is noticed by
        // the caller, which checks the number of bytes.
        RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "160x120", "-i", i420,
                    "-f", "rawvideo", "-pix_fmt", pixelFormat, converted});
        return ReadFile(converted);
    }
    // Every pass of the job: frames of frameBytes each go in, Finish and Close end it.
    void Encode(const std::string& frames, int frameBytes, const std::string& output, int passes = 1) {
        scene.job.passes = passes;
        for (int pass = 1; pass <= passes; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            scene.job.pass = pass;
            // A new encoder for each pass, so nothing kept in the object carries over from the
            // first pass to the second.
            CXvid encoder;
            scene.Attach(encoder);
            ASSERT_TRUE(encoder.Open(&scene.job));
            ASSERT_TRUE(encoder.Prepare(&scene.job));
            EXPECT_STREQ("$(DestFile)", encoder.GetCommandLine());
            ASSERT_TRUE(encoder.Run(output.c_str()));
            // Run creates the file, before any frame is written, and only in the last pass. A file
            // left from an earlier run under the same name would therefore fail the first of two
            // passes.
            EXPECT_EQ(pass == passes, FileExist(output.c_str()) != 0);
            const int count = static_cast<int>(frames.size()) / frameBytes;
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(frameBytes, encoder.WriteVideo(frames.data() + i * frameBytes, frameBytes)) << i;
            encoder.Finish(0);
            // A second Finish must change nothing; the stream is still probed for its full frame
            // count afterwards.
            encoder.Finish(0);
            encoder.Close();
        }
    }
    // Kilobits per second of an encoded stream of the clip.
    static long long Kbps(const std::string& file) { return GetFileBytes(file.c_str()) * 8 * kFps / kFrames / 1000; }
    // The name is worked out from the current task and job, so it is asked for anew after each run
    // and not stored.
    std::string PassLog() { return GetVariable(&scene.task, &scene.job, "PassLogFile"); }

    TempDir dir;
    Scene scene;
    std::string i420;
};

TEST_F(XvidTools, EveryColourSpaceEncodesEveryFrame) {
    // B-frames held back at the end come out in the flush.
    Apply({{"videoenc.xvid.bframes", "2"}});
    const std::string planar = ReadFile(i420);
    std::string yv12 = planar;  // the chroma planes swapped
    const size_t luma = kWidth * kHeight, chroma = luma / 4;
    for (int f = 0; f < kFrames; ++f) {
        const size_t at = static_cast<size_t>(f) * kI420Bytes + luma;
        // I420 stores U before V and YV12 the other way round. Both copies read from the untouched
        // planar text, since swapping within one buffer would overwrite U before it was moved. For
        // frame 1 the chroma starts at 28800 + 19200 = 48000.
        yv12.replace(at, chroma, planar, at + chroma, chroma);
        yv12.replace(at + chroma, chroma, planar, at, chroma);
    }
    const struct {
        int colorSpace;
        std::string frames;
        int frameBytes;
    } inputs[] = {
        {kColorI420, planar, kI420Bytes},
        {kColorYV12, yv12, kI420Bytes},
        {kColorYUY2, Frames("yuyv422"), kWidth * kHeight * 2},
        {kColorRGB24, Frames("rgb24"), kWidth * kHeight * 3},
        {kColorBGR24, Frames("bgr24"), kWidth * kHeight * 3},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.colorSpace);
        // Catches a failed or short conversion before it could look like an encoder that loses
        // frames.
        ASSERT_EQ(static_cast<size_t>(input.frameBytes) * kFrames, input.frames.size());
        scene.job.format.colorSpace = input.colorSpace;
        const std::string output = dir.file("colour " + std::to_string(input.colorSpace) + ".m4v");
        Encode(input.frames, input.frameBytes, output);
        EXPECT_EQ("mpeg4,160,120," + std::to_string(kFrames), ProbeVideo(output));
    }
}

TEST_F(XvidTools, BitrateAndQuantiserReachTheLibrary) {
    const std::string frames = ReadFile(i420);
    const struct {
        const char* mode;
        int passes;
        int bitrate;
    } runs[] = {{"0", 1, 80}, {"0", 1, 250}, {"3", 2, 80}, {"3", 2, 250}};
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.mode) + " at " + std::to_string(run.bitrate));
        Apply({{"overall.video.mode", run.mode}});
        scene.job.videoBitrate = run.bitrate;
        const std::string output = dir.file("rate.m4v");
        // All four runs use one name, and Encode expects no file during a first pass.
        RemoveFile(output.c_str(), 0);
        Encode(frames, kI420Bytes, output, run.passes);
        EXPECT_EQ("mpeg4,160,120," + std::to_string(kFrames), ProbeVideo(output));
        // 35 per cent allows 52 to 108 for a target of 80 and 162.5 to 337.5 for 250. The ranges
        // do not meet, so an encoder that ignored the bitrate could not pass both.
        EXPECT_NEAR(run.bitrate, Kbps(output), run.bitrate * 0.35) << GetFileBytes(output.c_str());
        // One pass runs the first-pass plug-in beside the single-pass one, so its statistics are written too.
        EXPECT_TRUE(FileExist(PassLog().c_str()));
        // Removed so that the next run's check can only find statistics which that run wrote.
        RemoveFile(PassLog().c_str(), 0);
    }
    // Quality mode: a fixed quantiser of 1 (quality 100) against 31 (quality 0).
    long long sizes[2] = {};
    for (int q = 0; q < 2; ++q) {
        Apply({{"overall.video.mode", "1"}, {"overall.video.quality", q ? "100" : "0"}});
        const std::string output = dir.file("quality " + std::to_string(q) + ".m4v");
        Encode(frames, kI420Bytes, output);
        EXPECT_EQ("mpeg4,160,120," + std::to_string(kFrames), ProbeVideo(output));
        sizes[q] = GetFileBytes(output.c_str());
    }
    // Index 1 is quality 100, the finest quantiser. The factor of 8 leaves no doubt that the
    // preference reached the library, without tying the test to exact sizes.
    EXPECT_GT(sizes[1], 8 * sizes[0]) << sizes[0] << " " << sizes[1];
}

TEST_F(XvidTools, FirstPassWritesOnlyItsStatistics) {
    Apply({{"overall.video.mode", "3"}});
    scene.job.passes = 2;
    scene.job.pass = 1;
    const std::string output = dir.file("first.m4v");
    CXvid encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Open(&scene.job));
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    ASSERT_TRUE(encoder.Run(output.c_str()));
    const std::string frames = ReadFile(i420);
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(kI420Bytes, encoder.WriteVideo(frames.data() + i * kI420Bytes, kI420Bytes));
    encoder.Finish(0);
    encoder.Close();
    EXPECT_FALSE(FileExist(output.c_str()));
    const std::string stats = ReadFile(PassLog());
    EXPECT_GT(stats.size(), 100u);
    // This is the heading xvidcore's own first-pass plug-in puts at the top of its file, so
    // finding it at position 0 shows that the library wrote the statistics.
    EXPECT_EQ(0u, stats.find("# XviD 2pass stat file")) << stats.substr(0, 40);
}

TEST_F(XvidTools, StreamedOutputIsReadThroughThePipe) {
    CXvid encoder;
    // The flag is set before Open and Run, so the stream is sent to the pipe from the start and no
    // output file is made.
    encoder.flags |= VideoEncStreamedOutput;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Open(&scene.job));
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    const std::string output = dir.file("streamed.m4v");
    ASSERT_TRUE(encoder.Run(output.c_str()));
    std::string streamed;
    // Reading needs its own thread: a pipe holds only a limited amount, and with nobody emptying
    // it WriteVideo could wait forever.
    std::thread reader([&] {
        char buffer[4096];
        for (int n; (n = encoder.ReadOutput(buffer, sizeof buffer)) > 0;) streamed.append(buffer, n);
    });
    const std::string frames = ReadFile(i420);
    // EXPECT and not ASSERT, because an early return would destroy the reader thread unjoined and
    // end the whole program.
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(kI420Bytes, encoder.WriteVideo(frames.data() + i * kI420Bytes, kI420Bytes));
    encoder.Finish(0);
    // Finish comes first, as it ends the stream and with it the reader's loop. Only after the join
    // may the test look at the collected bytes, and Close waits until nobody reads any more.
    reader.join();
    encoder.Close();
    EXPECT_FALSE(FileExist(output.c_str()));
    const std::string copy = dir.file("copy.m4v");
    ASSERT_TRUE(WriteFile(copy, streamed));
    EXPECT_EQ("mpeg4,160,120," + std::to_string(kFrames), ProbeVideo(copy));
}

TEST_F(XvidTools, PauseHoldsFramesAndProgressCountsTheStream) {
    CXvid encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Open(&scene.job));
    EXPECT_FALSE(encoder.Open(&scene.job)) << "the library is still loaded";
    ASSERT_TRUE(encoder.Run(dir.file("paused.m4v").c_str()));
    const std::string frames = ReadFile(i420);
    // False pauses and true resumes. The pause is set before the first frame, so WriteVideo has to
    // wait in the other thread while this one looks on.
    EXPECT_TRUE(encoder.ResumeProcess(false));
    // Atomic, as this thread reads it while the writer may be storing its result.
    std::atomic<int> written{0};
    std::thread writer([&] { written = encoder.WriteVideo(frames.data(), kI420Bytes); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(0, written.load()) << "a paused encoder takes no frame";
    EXPECT_TRUE(encoder.ResumeProcess(true));
    writer.join();
    EXPECT_EQ(kI420Bytes, written.load());
    // Starts at 1 because the writer thread has already delivered frame 0.
    for (int i = 1; i < kFrames; ++i) ASSERT_EQ(kI420Bytes, encoder.WriteVideo(frames.data() + i * kI420Bytes, kI420Bytes));
    VideoProgress progress;
    progress.frames = kFrames;
    EXPECT_TRUE(encoder.WaitStarted(&progress));
    // Read before Finish, so it covers what the encoder has put out so far and not the frames
    // still held back.
    const long long bytes = static_cast<long long>(encoder.outputBytes);
    EXPECT_GT(bytes, 0);
    EXPECT_EQ(bytes / 1024, progress.outputKB);
    // Dividing by 128 is times 8 and by 1024, so a kilobit is 1024 bits here, unlike in Kbps
    // above. For 64000 bytes: 25 * 64000 / 50 / 128 = 250.
    EXPECT_EQ(kFps * bytes / kFrames / 128, progress.videoBitrate);
    EXPECT_GE(encoder.GetCpuUsage(), 0.0f);
    encoder.Finish(0);
    encoder.Close();
    EXPECT_EQ(-1.0f, encoder.GetCpuUsage());
}

TEST_F(XvidTools, VersionTextNamesTheBuildAndItsFeatures) {
    CXvid encoder;
    // No Open comes first: asking for the version has to load the library by itself, and returns
    // an empty text when the path set below leads nowhere.
    const std::string text = encoder.GetVersionInfo(nullptr);
    EXPECT_NE(std::string::npos, text.find("\nCPU flags:")) << text;
    EXPECT_NE(std::string::npos, text.find(" mmx")) << text;
    Apply({{"videoenc.xvid.path", dir.file("libxvidcore.so.4")}});
    EXPECT_EQ("", encoder.GetVersionInfo(nullptr));
}

}  // namespace
