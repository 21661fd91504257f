// The decoder-tool video sources side by side on real tool runs: every frame
// of clips in several containers, exactly as many as ffprobe counts, at the
// size the picture options ask for, and a clear failure for inputs that are
// not whole media.
#include "tests/sources/decoder_video_source_fixture.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The clips fit in the pipe, so a tool may decode them whole and end within
// the start check: that is no failed start.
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
        for (int type : InstalledTypes()) {
            SCOPED_TRACE(type);
            std::unique_ptr<CVideoSource> source = CreateVideoSource(type);
            ASSERT_TRUE(source);
            ASSERT_TRUE(Open(*source, clip, c.width, c.height));
            EXPECT_EQ(c.width, source->format.width);
            EXPECT_EQ(c.height, source->format.height);
            EXPECT_EQ(25, source->format.fpsNum / source->format.fpsDen);
            EXPECT_EQ(c.width * c.height * 3 / 2, source->frameSize);
            const int frames = CountFrames(*source);
            if (type == kVlcSource) {
                // VLC plays in real time: it flushes its video output when the input ends, so the
                // last picture or two of an MPEG-4 or VP8 stream may not reach it, and on a loaded
                // machine it may repeat a picture to keep its clock.
                EXPECT_LE(frames, probed + 1);
                EXPECT_GE(frames, probed - 2);
            } else {
                EXPECT_EQ(probed, frames);
            }
            source->Close();
        }
    }
}

// Stacking composes each frame in place; a stream's per-frame markers must
// not end up in the picture. VLC plays in real time, so two of its runs need
// not deliver the same frames: the tools that decode every frame are compared.
TEST_F(DecoderVideoSourceTest, AFrameComposedInPlaceEqualsTheFrameRead) {
    ClipSpec spec;
    spec.seconds = 0.4;
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        std::unique_ptr<CVideoSource> whole = CreateVideoSource(type);
        std::unique_ptr<CVideoSource> composed = CreateVideoSource(type);
        ASSERT_TRUE(Open(*whole, clip));
        ASSERT_TRUE(Open(*composed, clip));
        std::vector<uint8_t> expected(static_cast<size_t>(whole->frameSize));
        std::vector<uint8_t> picture(expected.size());
        int frames = 0;
        while (whole->ReadFrame(expected.data()) == whole->frameSize) {
            ASSERT_EQ(composed->frameSize, composed->ReadFrameInto(picture.data(), composed->format, 0, 0));
            ASSERT_EQ(expected, picture) << "frame " << frames;
            ++frames;
        }
        EXPECT_GT(frames, 0);
        whole->Close();
        composed->Close();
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
    for (int type : InstalledTypes()) {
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

namespace {

// The picture options reach the tools in the form each one takes, and the
// source's format describes exactly the frames that come: every frame of the
// clip (or of the new rate), each of frameSize bytes.
TEST_F(DecoderVideoSourceTest, PictureOptionsShapeTheFramesTheFormatDescribes) {
    ClipSpec spec;
    spec.seconds = 1.2;
    spec.videoCodec = "libx264";
    const std::string clip = MakeClip(dir.path(), "clip", spec);
    ASSERT_FALSE(clip.empty());
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        int ffmpegWidth, ffmpegHeight;  // MEncoder delivers the task's output size
        int frames;
    } cases[] = {
        {"scale",
         {{"videofilter.scale.enabled", "true"}, {"videofilter.scale.width", "96"}, {"videofilter.scale.height", "64"}},
         96, 64, 30},
        {"crop",
         {{"videofilter.crop.mode", "1"}, {"videofilter.crop.left", "16"}, {"videofilter.crop.top", "8"},
          {"videofilter.crop.width", "128"}, {"videofilter.crop.height", "96"}},
         128, 96, 30},
        {"borders", {{"videofilter.expand.y", "8"}, {"videofilter.expand.height", "136"}}, 160, 136, 30},
        {"rate",
         {{"videofilter.frame.enabled", "true"}, {"videofilter.frame.fps", "50"}, {"videofilter.frame.fpsScale", "1"}},
         160, 120, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        for (auto [key, value] : c.settings) ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key;
        for (int type : {0, 1}) {
            SCOPED_TRACE(type);
            std::unique_ptr<CVideoSource> source = CreateVideoSource(type);
            Task* task = QueueVideo(clip.c_str(), 160, 120);
            PrefillVideoSource(*source, *task, job, false);
            ASSERT_TRUE(source->OpenVideo(task, &job) && source->ReadHeader(&job));
            int32_t width = c.ffmpegWidth, height = c.ffmpegHeight;
            if (type == 0) task->GetOutputSize(&width, &height);
            EXPECT_EQ(width, source->format.width);
            EXPECT_EQ(height, source->format.height);
            EXPECT_EQ(width * height * 3 / 2, source->frameSize);
            const int frames = CountFrames(*source);
            if (type == 0 && c.frames != 30) {
                // This MEncoder converts a rate at the cost of the last frames.
                EXPECT_EQ(50, source->format.fpsNum / source->format.fpsDen);
                EXPECT_LE(frames, c.frames);
                EXPECT_GE(frames, c.frames - 8);
            } else {
                EXPECT_EQ(c.frames, frames);
            }
            source->Close();
        }
    }
}

}  // namespace

namespace {

// The tools of these two sources are not packaged here; the tests run where they are installed.
TEST_F(DecoderVideoSourceTest, ReferenceAndWindowsMediaDecodersDeliverEveryFrame) {
    struct Case {
        int type;
        const char* tool;
        const char* container;
    } cases[] = {{5, "ldecod", "264"}, {4, "wmenc", "wmv"}};
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        if (!ToolAvailable(c.tool)) continue;
        ++ran;
        ClipSpec spec;
        spec.seconds = 1.2;
        spec.container = c.container;
        const std::string clip = MakeClip(dir.path(), "clip", spec);
        ASSERT_FALSE(clip.empty());
        std::unique_ptr<CVideoSource> source = CreateVideoSource(c.type);
        ASSERT_TRUE(Open(*source, clip));
        EXPECT_EQ(ProbeFrameCount(clip), CountFrames(*source));
        source->Close();
    }
    if (ran == 0) GTEST_SKIP() << "needs ldecod or wmenc";
}

}  // namespace
