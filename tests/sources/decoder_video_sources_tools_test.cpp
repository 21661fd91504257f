// The decoder-tool video sources on real tool runs: every frame of clips in
// several containers, exactly as many as ffprobe counts, and a clear failure
// for inputs that are not whole media.
#include "core/transcode_job.h"
#include "core/video_source.h"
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

class DecoderVideoSourceTest : public SourceTest {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("mencoder");
        VELQ_REQUIRE_TOOL("ffprobe");
        SourceTest::SetUp();
    }
    // Opens the source on path and reads its header; false when either fails.
    bool Open(CVideoSource& source, const std::string& path, int width = 160, int height = 120) {
        // The probe's description of the file, which MEncoder's frames are read by.
        Task* task = QueueVideo(path.c_str(), width, height);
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

TEST_F(DecoderVideoSourceTest, DeliversEveryFrameOfEachContainer) {
    struct Case {
        const char* container;
        const char* codec;
        int width, height;
    } cases[] = {{"mp4", "libx264", 160, 120}, {"mkv", "", 176, 144}, {"avi", "mpeg4", 128, 96}, {"webm", "libvpx", 96, 64}};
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
        const int probed = ProbeFrameCount(clip);
        for (int type : {0, 1}) {
            SCOPED_TRACE(type);
            std::unique_ptr<CVideoSource> source = CreateVideoSource(type);
            ASSERT_TRUE(source);
            ASSERT_TRUE(Open(*source, clip, c.width, c.height));
            EXPECT_EQ(c.width, source->format.width);
            EXPECT_EQ(c.height, source->format.height);
            EXPECT_EQ(25, source->format.fpsNum / source->format.fpsDen);
            EXPECT_EQ(c.width * c.height * 3 / 2, source->frameSize);
            EXPECT_EQ(probed, CountFrames(*source));
            source->Close();
        }
    }
}

TEST_F(DecoderVideoSourceTest, TheJobsDurationLimitsTheFrames) {
    ClipSpec spec;
    spec.seconds = 2.0;
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    job.startTime = 400;
    job.duration = 1000;
    for (int type : {0, 1}) {
        std::unique_ptr<CVideoSource> source = CreateVideoSource(type);
        ASSERT_TRUE(Open(*source, clip));
        EXPECT_EQ(25, CountFrames(*source)) << type;
        source->Close();
    }
}

// Each source fails on a file that is not media and ends cleanly on a cut one.
TEST_F(DecoderVideoSourceTest, InputsThatAreNotWholeMediaFailOrEndCleanly) {
    ClipSpec spec;
    spec.seconds = 2.0;
    const std::string clip = MakeClip(dir.path(), "whole", spec);
    ASSERT_FALSE(clip.empty());
    const std::string notMedia = dir.path() + "/notes.mkv";
    std::ofstream(notMedia) << "this is plain text, not a video\n";
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = dir.path() + "/truncated.mkv";
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        for (const std::string& path : {notMedia, dir.path() + "/missing \"quoted\" $(true).mkv"}) {
            std::unique_ptr<CVideoSource> source = CreateVideoSource(type);
            EXPECT_FALSE(Open(*source, path)) << path;
            source->Close();
        }
        std::unique_ptr<CVideoSource> source = CreateVideoSource(type);
        ASSERT_TRUE(Open(*source, truncated));
        const int frames = CountFrames(*source);
        EXPECT_GT(frames, 0);
        EXPECT_LT(frames, 50);
        source->Close();
    }
}

}  // namespace
