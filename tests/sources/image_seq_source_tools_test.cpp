// The image-sequence source on pictures ffmpeg makes: the pictures inside an
// MPO file, the numbered series a task describes, and the frames of a
// slideshow with its fades, stills and group length.
#include "core/job/transcode_job.h"
#include "core/media/color_space.h"
#include "kzcommon/file_utils.h"
#include "sources/image_seq_source.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

class ImageSeqSourceTest : public SourceTest {
protected:
    void SetUp() override {
        SourceTest::SetUp();
        if (!ToolAvailable("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
    }
    void Set(const char* key, const char* value) { ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key; }
    std::string Picture(const std::string& name, const char* colour, int width, int height) {
        const std::string path = dir.file(name);
        const ProgramResult made = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                               std::string("color=c=") + colour + ":size=" + std::to_string(width) +
                                                   "x" + std::to_string(height),
                                               "-frames:v", "1", path});
        EXPECT_EQ(0, made.exitCode) << name;
        return path;
    }
    // A JPEG as an MPO file holds it: its APP0 marker made the APP1 that starts each picture.
    std::string MpoPart(const char* colour, int width, int height) {
        std::string bytes;
        EXPECT_GT(LoadTextFile(Picture("part.jpg", colour, width, height).c_str(), bytes), 0);
        EXPECT_EQ(std::string("\xFF\xD8\xFF\xE0", 4), bytes.substr(0, 4));
        bytes[3] = '\xE1';
        return bytes;
    }
    static Rgb PixelAt(const std::vector<uint8_t>& frame, size_t pixel) {
        return {frame[pixel * 3], frame[pixel * 3 + 1], frame[pixel * 3 + 2]};
    }
    // Every frame's first pixel until the source ends (at most limit frames).
    std::vector<Rgb> ReadAll(CImageSeqSource& source, int limit = 1000) {
        std::vector<Rgb> firstPixels;
        std::vector<uint8_t> frame(static_cast<size_t>(source.frameSize) + kFramePadding);
        while (static_cast<int>(firstPixels.size()) < limit && source.ReadFrame(frame.data()) == source.frameSize)
            firstPixels.push_back(PixelAt(frame, 0));
        return firstPixels;
    }
    Task* QueuePicture(const std::string& path, int group) {
        Task* task = Queue(path.c_str(), group);
        EXPECT_TRUE(ProbeImageSequence(task));
        return task;
    }
    bool Open(CImageSeqSource& source, Task* task) {
        job.task = task;
        PrefillVideoSource(source, *task, job, false);
        return source.OpenVideo(task, &job);
    }

    TempDir dir;
    TranscodeJob job;
};

TEST_F(ImageSeqSourceTest, MpoPicturesAreFoundAtEvenOffsets) {
    std::string first = MpoPart("0xFF0000", 32, 16);
    const std::string second = MpoPart("0x0000FF", 48, 24);
    if (first.size() % 2) first += '\0';  // what follows a picture's end is not read
    const std::string mpo = first + second;
    const auto* bytes = reinterpret_cast<const unsigned char*>(mpo.data());
    SurfacePtr picture = FindMpoPictureStart(bytes, mpo.size(), 0);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(32, picture->w);
    picture = FindMpoPictureStart(bytes, mpo.size(), 1);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(48, picture->w);
    EXPECT_EQ(24, picture->h);
    EXPECT_EQ(nullptr, FindMpoPictureStart(bytes, mpo.size(), 2));

    // A start at an odd offset is not one: the file then holds a single picture, which is no MPO.
    const std::string odd = first + '\0' + second;
    EXPECT_EQ(nullptr, FindMpoPictureStart(reinterpret_cast<const unsigned char*>(odd.data()), odd.size(), 0));

    const std::string path = dir.file("pair.mpo");
    ASSERT_EQ(0, SaveTextFile(path.c_str(), mpo));
    Task* task = Queue(path.c_str(), 0);
    ASSERT_TRUE(ProbeImageSequence(task));
    EXPECT_STREQ("MPO", task->container.str());
    ASSERT_EQ(2u, task->videoStreams.size());
    EXPECT_EQ(1, task->videoStreams[1].id);
    EXPECT_EQ(48, task->videoStreams[1].width);
    EXPECT_EQ(2, task->videoStreams[1].darNum);  // the first picture's 32 x 16
    EXPECT_EQ(1, task->videoStreams[1].darDen);
    EXPECT_STREQ("JPEG", task->videoStreams[0].codec.str());
}

TEST_F(ImageSeqSourceTest, NumberedSeriesEndsAtItsFirstGap) {
    const std::string path = Picture("photo.png", "0xFF0000", 32, 24);
    Picture("photo_1.png", "0x00FF00", 40, 30);
    Picture("photo_2.png", "0x0000FF", 32, 24);
    Picture("photo_4.png", "0x0000FF", 32, 24);
    Task* task = Queue(path.c_str(), 0);
    ASSERT_TRUE(ProbeImageSequence(task));
    EXPECT_STREQ("JPEG", task->container.str());
    ASSERT_EQ(3u, task->videoStreams.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i, task->videoStreams[i].id);
    EXPECT_EQ(40, task->videoStreams[1].width);

    // The job's source index picks the series' picture a source shows.
    CImageSeqSource source;
    job.stackedSources = 1;
    ASSERT_TRUE(Open(source, task));
    EXPECT_EQ(32, source.format.width);  // frames have the task's size: the picture is scaled to it
    std::vector<uint8_t> frame(static_cast<size_t>(source.frameSize) + kFramePadding);
    ASSERT_EQ(source.frameSize, source.ReadFrame(frame.data()));
    source.Close();
}

TEST_F(ImageSeqSourceTest, SlideshowFadesThroughBlack) {
    Set("videosrc.imagedec.duration", "2000");  // 50 frames at 25 fps
    Set("videosrc.imagedec.transition", "1");
    Set("videosrc.imagedec.transitionDuration", "400");  // 10 frames, step 25
    Set("videosrc.imagedec.blackFrameDuration", "200");  // 5 frames
    Task* task = QueuePicture(Picture("red.png", "0xFF0000", 32, 24), 3);
    QueuePicture(Picture("blue.png", "0x0000FF", 32, 24), 3);
    CImageSeqSource source;
    ASSERT_TRUE(Open(source, task));
    EXPECT_EQ(kColorRGB24, source.format.colorSpace);  // fades blend RGB
    EXPECT_EQ(35, source.timing().fadeStart);
    const std::vector<Rgb> frames = ReadAll(source);
    ASSERT_EQ(100u, frames.size());
    const Rgb black{0, 0, 0};
    EXPECT_LT(frames[0][0], 8);         // faded in from level 1
    EXPECT_NEAR(126, frames[5][0], 3);  // half way
    // Once faded in, the picture itself is held, not the last blend short of full strength.
    const Rgb red = frames[11];
    EXPECT_NEAR(255, red[0], 3);
    EXPECT_GT(red[0], frames[10][0] + 2);
    for (int i = 11; i < 34; ++i) EXPECT_EQ(red, frames[i]) << i;
    EXPECT_NEAR(130, frames[39][0], 3);  // fading out from frame 35
    for (int i = 45; i < 50; ++i) EXPECT_EQ(black, frames[i]) << i;
    EXPECT_LT(frames[50][2], 8);  // the next picture fades in
    EXPECT_NEAR(255, frames[70][2], 3);
    EXPECT_EQ(0, frames[70][0]);
    EXPECT_EQ(-1, source.ReadFrame(nullptr));
    source.Close();
}

TEST_F(ImageSeqSourceTest, CrossFadeBlendsTheNextPictureOverTheLastFrame) {
    Set("videosrc.imagedec.duration", "2000");
    Set("videosrc.imagedec.transition", "2");
    Set("videosrc.imagedec.transitionDuration", "400");
    Task* task = QueuePicture(Picture("red.png", "0xFF0000", 32, 24), 4);
    QueuePicture(Picture("blue.png", "0x0000FF", 32, 24), 4);
    CImageSeqSource source;
    ASSERT_TRUE(Open(source, task));
    const std::vector<Rgb> frames = ReadAll(source);
    ASSERT_EQ(100u, frames.size());
    EXPECT_LT(frames[0][0], 8);  // the first picture comes out of black
    const Rgb red = frames[11];
    EXPECT_NEAR(255, red[0], 3);
    for (int i = 11; i < 50; ++i) EXPECT_EQ(red, frames[i]) << i;  // no fade out: the next picture blends in
    EXPECT_NEAR(red[0], frames[50][0], 3);
    // Each frame blends the new picture over the last one: the old one recedes, the new one grows.
    for (int i = 51; i < 61; ++i) {
        EXPECT_LE(frames[i][0], frames[i - 1][0]) << i;
        EXPECT_GE(frames[i][2], frames[i - 1][2]) << i;
    }
    EXPECT_GT(frames[55][0], 20);
    EXPECT_GT(frames[55][2], 100);
    EXPECT_EQ(0, frames[70][0]);
    EXPECT_NEAR(255, frames[70][2], 3);
}

TEST_F(ImageSeqSourceTest, StillsAndGroupLength) {
    Set("videosrc.imagedec.duration", "4000");
    std::vector<Task*> tasks;
    for (const char* name : {"a.png", "b.png", "c.png"}) tasks.push_back(QueuePicture(Picture(name, "0x808080", 16, 16), 5));
    {
        SCOPED_TRACE("a group of three without a duration of its own");
        CImageSeqSource source;
        ASSERT_TRUE(Open(source, tasks[0]));
        EXPECT_EQ(3, source.groupSize());
        EXPECT_EQ(12000, tasks[0]->duration);
        EXPECT_EQ(100, source.timing().framesPerPicture);
        EXPECT_EQ(300u, ReadAll(source).size());
    }
    {
        SCOPED_TRACE("the image-sequence encoder writes each picture once");
        job.videoEncoderType = VideoEncoderImageSequence;
        CImageSeqSource source;
        ASSERT_TRUE(Open(source, tasks[0]));
        EXPECT_EQ(3u, ReadAll(source).size());
    }
}

TEST_F(ImageSeqSourceTest, UnreadablePictureFailsToOpen) {
    const std::string broken = dir.file("broken.png");
    ASSERT_EQ(0, SaveTextFile(broken.c_str(), "no picture"));
    Task* task = QueueVideo(broken.c_str(), 16, 16);
    CImageSeqSource source;
    EXPECT_FALSE(Open(source, task));
    EXPECT_NE(std::string::npos, source.failReason.find(broken + " cannot be read as a picture")) << source.failReason;

    Task* notPicture = QueueVideo(dir.file("clip.mkv").c_str(), 16, 16);
    EXPECT_FALSE(Open(source, notPicture));
    EXPECT_NE(std::string::npos, source.failReason.find("is not a picture"));
}

}  // namespace
