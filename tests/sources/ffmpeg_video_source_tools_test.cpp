// The FFmpeg video source on real ffmpeg runs: every frame of clips in
// several containers, exactly as many as ffprobe counts, and a clear failure
// for inputs that are not whole media.
#include "core/transcode_job.h"
#include "sources/ffmpeg_video_source.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <vector>

namespace {

// ffprobe's count of the decoded frames of the first video stream.
int ProbeFrameCount(const std::string& path) {
    ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                      "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    return probe.exitCode == 0 ? std::atoi(probe.output.c_str()) : -1;
}

class FFmpegVideoSourceTest : public SourceTest {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("ffprobe");
        SourceTest::SetUp();
    }
    // Opens the source on path and reads its header; false when either fails.
    bool Open(CVideoSource& source, const std::string& path) {
        Task* task = QueueVideo(path.c_str(), 0, 0);
        PrefillVideoSource(source, *task, job, false);
        return source.OpenVideo(task, &job) && source.ReadHeader(&job);
    }
    static int CountFrames(CVideoSource& source) {
        std::vector<uint8_t> frame(static_cast<size_t>(source.frameSize));
        int frames = 0;
        while (source.ReadFrame(frame.data()) == source.frameSize) ++frames;
        return frames;
    }
    TempDir dir;
    TranscodeJob job;
};

TEST_F(FFmpegVideoSourceTest, DeliversEveryFrameOfEachContainer) {
    struct Case {
        const char* container;
        const char* codec;
        int width, height;
    } cases[] = {{"mp4", "libx264", 160, 120}, {"mkv", "", 176, 144}, {"avi", "mpeg4", 128, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        ClipSpec spec;
        spec.container = c.container;
        spec.videoCodec = c.codec;
        spec.width = c.width;
        spec.height = c.height;
        spec.seconds = 1.2;
        const std::string clip = MakeClip(dir.path(), std::string("clip_") + c.container, spec);
        ASSERT_FALSE(clip.empty());
        std::unique_ptr<CVideoSource> source = CreateVideoSource(1);
        ASSERT_TRUE(source);
        ASSERT_TRUE(Open(*source, clip));
        EXPECT_EQ(c.width, source->format.width);
        EXPECT_EQ(c.height, source->format.height);
        EXPECT_EQ(25, source->format.fpsNum / source->format.fpsDen);
        EXPECT_EQ(c.width * c.height * 3 / 2, source->frameSize);
        EXPECT_EQ(ProbeFrameCount(clip), CountFrames(*source));
        source->Close();
    }
}

TEST_F(FFmpegVideoSourceTest, TheJobsDurationLimitsTheFrames) {
    ClipSpec spec;
    spec.seconds = 2.0;
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    job.startTime = 400;
    job.duration = 1000;
    CFFmpegVideoSource source;
    ASSERT_TRUE(Open(source, clip));
    EXPECT_EQ(25, CountFrames(source));
}

TEST_F(FFmpegVideoSourceTest, InputsThatAreNotWholeMediaFailOrEndCleanly) {
    ClipSpec spec;
    spec.seconds = 2.0;
    const std::string clip = MakeClip(dir.path(), "whole", spec);
    ASSERT_FALSE(clip.empty());
    const std::string notMedia = dir.path() + "/notes.mkv";
    std::ofstream(notMedia) << "this is plain text, not a video\n";
    {
        CFFmpegVideoSource source;
        EXPECT_FALSE(Open(source, notMedia));
        source.Close();
    }
    {
        CFFmpegVideoSource source;
        EXPECT_FALSE(Open(source, dir.path() + "/missing \"quoted\".mkv"));
        source.Close();
    }
    // A file cut in half decodes the frames before the cut and then ends.
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = dir.path() + "/truncated.mkv";
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    CFFmpegVideoSource source;
    ASSERT_TRUE(Open(source, truncated));
    const int frames = CountFrames(source);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 50);
}

}  // namespace
