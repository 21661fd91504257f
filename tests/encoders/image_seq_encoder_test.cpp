// The image sequencer: which frames become pictures and how they are named,
// the picture size and conversion, the postfix pattern, and pictures that
// cannot be written. Pictures are read back with libjpeg.
#include "core/media/color_space.h"
#include "encoders/image_seq_encoder.h"
#include "encoders/jpeg_writer.h"
#include "encoders/picture_names.h"
#include "tests/encoders/encoder_scene.h"
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace encoder_scene;

namespace {

// Checks the image sequencer at three levels: whole encodes through CImageSeqEncoder, the
// JpegWriter that sizes and converts a frame, and the PictureNames that turn a postfix pattern
// into file names. The encoder tests set preferences, attach the scene's job, then call Open, Run,
// WriteVideo and Close in that order, since settings and frame format must be in place before Open
// judges them. Frames are of one solid colour, so a decoded picture is judged by its size and mean
// colour alone. Each table case gets a new encoder and temporary folder, while the scene lives on
// through the test.
struct Picture {
    int width = 0;
    int height = 0;
    double red = 0, green = 0, blue = 0;  // the mean of each colour
};

// A file that cannot be opened yields the zeroed Picture, so a missing picture shows up as a 0 by
// 0 size in the caller's expectations.
Picture DecodeJpeg(const std::string& path) {
    Picture picture;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return picture;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_decompress, which already reports its
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header fills in the default output colours, so RGB is asked for after it and
    // before decompression starts. This gives three bytes a pixel even if the file stores another
    // layout.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    // output_width and output_height hold their final values once jpeg_start_decompress has run,
    // so the row buffer is sized here and not earlier.
    std::vector<unsigned char> row(info.output_width * 3);
    double sums[3] = {};
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        // Bytes run R, G, B, R, G, B, so the index modulo 3 picks the colour: byte 4 adds to
        // green.
        for (size_t i = 0; i < row.size(); ++i) sums[i % 3] += row[i];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    const double pixels = double(picture.width) * picture.height;
    picture.red = sums[0] / pixels;
    picture.green = sums[1] / pixels;
    picture.blue = sums[2] / pixels;
    return picture;
}

// Names with a leading dot are skipped, which drops the "." and ".." entries. readdir promises no
// order, so the names are sorted bytewise for comparison with a fixed list. A folder that cannot
// be opened gives an empty list.
std::vector<std::string> SortedEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own for the pictures (the temporary folder holds the tests' home folder too).
std::string PictureFolder(const TempDir& dir) {
    const std::string folder = dir.file("pictures");
    // The result of mkdir is not looked at because a test calls this again after Encode to get the
    // same path, when the folder already exists.
    mkdir(folder.c_str(), 0755);
    return folder;
}

// A frame of one colour: RGB bytes, or I420 from the same colour's Y, U, V.
std::string SolidFrame(int width, int height, int32_t colorSpace) {
    if (colorSpace == kColorRGB24) {
        std::string frame;
        for (int i = 0; i < width * height; ++i) frame += std::string{char(200), char(40), char(60)};
        return frame;
    }
    // The two chroma planes have half the width and half the height, so each holds a quarter of
    // the luma count. For 64x48 that is 3072 + 768 + 768 = 4608 bytes. The sizes used with I420
    // must therefore be even.
    const int luma = width * height;
    // BT.601 limited range of (200, 40, 60).
    return std::string(luma, char(94)) + std::string(luma / 4, char(113)) + std::string(luma / 4, char(197));
}

class ImageSequencer : public ::testing::Test {
protected:
    void SetUp() override { LoadDefaults(); }
    // Runs frames frames of the scene's format through a sequencer named
    // after "clip.JPG"; false when Open refused.
    bool Encode(const TempDir& dir, int frames, int32_t frameCount, const std::vector<Setting>& settings,
                CImageSeqEncoder& encoder) {
        // Settings are applied over whatever is loaded, so a caller running several cases reloads
        // the defaults first. They and the frame count come before Open, which works out the
        // interval from them.
        Apply(settings);
        scene.job.format.frameCount = frameCount;
        scene.Attach(encoder);
        if (!encoder.Open(&scene.job)) return false;
        EXPECT_TRUE(encoder.Prepare(&scene.job));
        EXPECT_STREQ("$(DestFile)", encoder.GetCommandLine());
        EXPECT_TRUE(encoder.Run((PictureFolder(dir) + "/clip." + encoder.GetExtension()).c_str()));
        // The sequencer writes its pictures itself, so Run leaves no child process behind.
        EXPECT_EQ(nullptr, encoder.process.get());
        const VideoFormat& f = scene.job.format;
        const std::string frame = SolidFrame(f.width, f.height, f.colorSpace);
        // Each frame must be reported as taken in full, including those that do not become
        // pictures.
        for (int i = 0; i < frames; ++i)
            EXPECT_EQ(int(frame.size()), encoder.WriteVideo(frame.data(), int(frame.size())));
        encoder.Finish(0);
        encoder.Close();
        return true;
    }

    Scene scene;
};

// The interval decides which frames become pictures: 901 frames at an interval of 100 give nine,
// at frames 100 to 900, although ten were asked for. In the timed case 0.4 s at 25 fps is 10
// frames, and the limit of three stops it before the six that 60 frames would allow. Names are
// listed in sorted order, which is why "clip-%-10" stands before "clip-%-5".
TEST_F(ImageSequencer, FramesChosenAndNumbered) {
    const struct Case {
        const char* what;
        std::vector<Setting> settings;
        int frames;
        int32_t frameCount;
        int64_t interval;
        std::vector<std::string> names;
    } cases[] = {
        {"ten spread over 901 frames",
         {{"videoenc.imageseq.mode", "2"}, {"videoenc.imageseq.totalImages", "10"}},
         901, 901, 100,
         {"clip_001.JPG", "clip_002.JPG", "clip_003.JPG", "clip_004.JPG", "clip_005.JPG", "clip_006.JPG",
          "clip_007.JPG", "clip_008.JPG", "clip_009.JPG"}},
        {"every 25th frame, named by the frame",
         {{"videoenc.imageseq.mode", "0"}, {"videoenc.imageseq.frameInterval", "25"}},
         110, 110, 25,
         {"clip_025.JPG", "clip_050.JPG", "clip_075.JPG", "clip_100.JPG"}},
        {"every 0.4 s at 25 fps, at most three",
         {{"videoenc.imageseq.mode", "1"}, {"videoenc.imageseq.timeInterval", "0.4"},
          {"videoenc.imageseq.totalImages", "3"}},
         60, 0, 10, {"clip_001.JPG", "clip_002.JPG", "clip_003.JPG"}},
        {"a single picture takes the output's name",
         {{"videoenc.imageseq.mode", "2"}, {"videoenc.imageseq.totalImages", "1"},
          {"videoenc.imageseq.timeInterval", "1"}},
         60, 60, 25, {"clip.JPG"}},
        {"a clip of one frame", {{"videoenc.imageseq.frameInterval", "100"}}, 1, 1, 1, {"clip.JPG"}},
        {"the THM form", {{"videoenc.imageseq.format", "1"}, {"videoenc.imageseq.frameInterval", "10"}}, 20, 20, 10,
         {"clip_010.THM", "clip_020.THM"}},
        {"another postfix", {{"videoenc.imageseq.postfix", "-%%-%d"}, {"videoenc.imageseq.frameInterval", "5"}}, 10, 10,
         5, {"clip-%-10.JPG", "clip-%-5.JPG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reloading the defaults drops the settings of the previous case, and the new folder keeps
        // its pictures out of this case's listing.
        LoadDefaults();
        TempDir folder;
        CImageSeqEncoder encoder;
        ASSERT_TRUE(Encode(folder, c.frames, c.frameCount, c.settings, encoder));
        EXPECT_EQ(c.interval, encoder.interval);
        EXPECT_EQ(c.names, SortedEntries(PictureFolder(folder)));
        for (const std::string& name : c.names) {
            const Picture picture = DecodeJpeg(PictureFolder(folder) + "/" + name);
            EXPECT_EQ(64, picture.width) << name;
            EXPECT_EQ(48, picture.height) << name;
        }
    }
}

TEST_F(ImageSequencer, PictureSizeAndColours) {
    const struct Case {
        const char* what;
        int32_t colorSpace;
        int width, height;
        std::vector<Setting> settings;
        int pictureWidth, pictureHeight;
    } cases[] = {
        {"320x240 from 640x480 RGB", kColorRGB24, 640, 480, {{"videoenc.imageseq.res", "320x240"}}, 320, 240},
        {"upper-case X", kColorRGB24, 640, 480, {{"videoenc.imageseq.res", "160X120"}}, 160, 120},
        {"RGB frames at the picture size", kColorRGB24, 64, 48, {}, 64, 48},
        {"I420 frames are converted", kColorI420, 64, 48, {}, 64, 48},
        {"the scale filter's size", kColorI420, 64, 48,
         {{"videofilter.scale.enabled", "1"}, {"videofilter.scale.width", "32"}, {"videofilter.scale.height", "24"}},
         32, 24},
        {"a size that is no size", kColorRGB24, 64, 48, {{"videoenc.imageseq.res", "large"}}, 64, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadDefaults();
        TempDir folder;
        scene.job.format.colorSpace = c.colorSpace;
        scene.job.format.width = c.width;
        scene.job.format.height = c.height;
        CImageSeqEncoder encoder;
        std::vector<Setting> settings = c.settings;
        // These two come last and make the first frame the single picture, so the file is called
        // clip.JPG with no number and one WriteVideo is enough.
        settings.push_back({"videoenc.imageseq.frameInterval", "1"});
        settings.push_back({"videoenc.imageseq.totalImages", "1"});
        Apply(settings);
        scene.Attach(encoder);
        ASSERT_TRUE(encoder.Open(&scene.job));
        ASSERT_TRUE(encoder.Run(folder.file("clip.JPG").c_str()));
        const std::string frame = SolidFrame(c.width, c.height, c.colorSpace);
        EXPECT_EQ(int(frame.size()), encoder.WriteVideo(frame.data(), int(frame.size())));
        encoder.Close();
        const Picture picture = DecodeJpeg(folder.file("clip.JPG"));
        EXPECT_EQ(c.pictureWidth, picture.width);
        EXPECT_EQ(c.pictureHeight, picture.height);
        // The margin of 8 absorbs rounding in the colour conversion and JPEG loss, yet is far too
        // narrow for red and blue to be swapped, which would put 60 where 200 is expected.
        EXPECT_NEAR(200, picture.red, 8);
        EXPECT_NEAR(40, picture.green, 8);
        EXPECT_NEAR(60, picture.blue, 8);
        EXPECT_GT(encoder.outputBytes, 100u);
    }
}

// FrameSize counts the bytes of the incoming frame, not of the picture: asking for 32x24 still
// expects 64 * 48 * 3 = 9216 bytes. A size of 0 by 0 keeps the frame's own, so RGB then needs no
// conversion while I420 still does.
TEST(JpegWriter, ConvertsOnlyWhatIsNotRgbAtThePictureSize) {
    const struct Case {
        int width, height;  // asked for; 0 keeps the frame's
        int32_t colorSpace;
        bool accepted, converts;
        int32_t frameSize;
    } cases[] = {
        {64, 48, kColorRGB24, true, false, 64 * 48 * 3}, {0, 0, kColorRGB24, true, false, 64 * 48 * 3},
        {32, 24, kColorRGB24, true, true, 64 * 48 * 3},  {0, 0, kColorI420, true, true, 64 * 48 * 3 / 2},
        {64, 48, kColorYUY2, true, true, 64 * 48 * 2},
    };
    for (const Case& c : cases) {
        JpegWriter writer(64, 48, 85);
        EXPECT_EQ(c.accepted, writer.SetScale(c.width, c.height, c.colorSpace)) << c.width << " " << c.colorSpace;
        EXPECT_EQ(c.converts, writer.Converts()) << c.width << " " << c.colorSpace;
        EXPECT_EQ(c.frameSize, writer.FrameSize()) << c.width << " " << c.colorSpace;
    }
    // An odd size has no whole chroma samples: such I420 frames cannot become pictures.
    JpegWriter odd(63, 47, 85);
    EXPECT_FALSE(odd.SetScale(0, 0, kColorI420));
}

TEST_F(ImageSequencer, FramesThatCannotBecomePicturesRefuseToOpen) {
    // An odd width has no whole chroma samples in I420: nothing converts it, and its bytes are no RGB rows.
    scene.job.format.width = 63;
    CImageSeqEncoder encoder;
    scene.Attach(encoder);
    EXPECT_FALSE(encoder.Open(&scene.job));
    LoadDefaults();
    Apply({{"videoenc.imageseq.postfix", "_%s"}});
    CImageSeqEncoder named;
    // The even width is put back so that the postfix alone can be the reason for this second
    // refusal.
    scene.job.format.width = 64;
    scene.Attach(named);
    EXPECT_FALSE(named.Open(&scene.job));
}

TEST_F(ImageSequencer, PictureThatCannotBeCreatedFails) {
    TempDir folder;
    CImageSeqEncoder encoder;
    // With an interval of 1 the very first frame is due as a picture, so the failure must appear
    // in the first WriteVideo call.
    Apply({{"videoenc.imageseq.frameInterval", "1"}});
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Open(&scene.job));
    // The folder "gone" is never created. Open and Run still succeed, because the picture file is
    // first needed when a frame arrives.
    ASSERT_TRUE(encoder.Run((PictureFolder(folder) + "/gone/clip.JPG").c_str()));
    const std::string frame = SolidFrame(64, 48, kColorI420);
    EXPECT_EQ(-1, encoder.WriteVideo(frame.data(), int(frame.size())));
    encoder.Close();
    EXPECT_EQ(std::vector<std::string>{}, SortedEntries(PictureFolder(folder)));
}

// A valid postfix has exactly one integer conversion, d, i or u, with an optional flag and width,
// and %% stands for a plain percent sign. With "_%-3d." the 7 is padded on the right to three
// places, giving "_7  ." before the extension. No conversion, two of them, another type, a length
// modifier or a width of 100 is refused.
TEST(PictureNames, PostfixPatterns) {
    const struct Case {
        const char* postfix;
        bool valid;
        const char* name;  // of picture 7 after "clip"
    } cases[] = {
        {"_%03d", true, "clip_007.JPG"}, {"_%d", true, "clip_7.JPG"},    {"%i_x", true, "clip7_x.JPG"},
        {"_%3u", true, "clip_  7.JPG"},  {"_%-3d.", true, "clip_7  ..JPG"}, {"%%%d", true, "clip%7.JPG"},
        {"_%s", false, ""},              {"_%d_%d", false, ""},          {"", false, ""},
        {"_%n", false, ""},              {"_%100d", false, ""},          {"_%", false, ""},
        {"_%ld", false, ""},             {"%%", false, ""},
    };
    for (const Case& c : cases) {
        PictureNames names;
        EXPECT_EQ(c.valid, names.Set(c.postfix, "JPG", false)) << c.postfix;
        // A refused pattern leaves no name worth asking for, so NameFor is called for accepted
        // ones alone.
        if (c.valid) {
            EXPECT_EQ(c.name, names.NameFor("clip", 7)) << c.postfix;
        }
    }
    PictureNames single;
    // For a single picture the postfix plays no part: "_%s", refused above, is accepted, and
    // neither it nor the number 3 appears in the name. The folder part of the base is kept.
    ASSERT_TRUE(single.Set("_%s", "THM", true));
    EXPECT_EQ("dir/clip.THM", single.NameFor("dir/clip", 3));
}

}  // namespace
