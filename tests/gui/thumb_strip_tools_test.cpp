// Saved strip frames, decoded by FFmpeg: their size follows the screenshot
// ratio, their colours are those of the frame (red is not swapped with blue).
#include "gui/jpeg_file.h"
#include "gui/thumb_strip.h"

#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "tests/gui/strip_frames.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using strip_test::Near;
using strip_test::RedBlueFrame;
using strip_test::Rgb;

// Saves pictures as JPEG files and decodes them again with the FFmpeg tools, so size and colour
// are judged by a decoder outside the program. Decode asks ffprobe for the size, has ffmpeg write
// raw RGB bytes and returns both as a Decoded. When the size cannot be read the pixel data stays
// empty, and At answers -1 for each channel of a pixel beyond the data, so a failed decode shows
// up as a failed comparison.
struct Decoded {
    int width = 0, height = 0;
    std::string rgb;
    Rgb At(int x, int y) const {
        // Widening y first makes the whole sum run in size_t. At width 320 the pixel (80, 120)
        // starts at (120 * 320 + 80) * 3 = 115440.
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        if (at + 2 >= rgb.size()) return {-1, -1, -1};
        return {static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                static_cast<unsigned char>(rgb[at + 2])};
    }
};

Decoded Decode(const std::string& file, const TempDir& dir) {
    Decoded decoded;
    const ProgramResult size =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0", file});
    // The csv output without its section name is plain "320,240". Anything else leaves before
    // ffmpeg is run.
    if (std::sscanf(size.output.c_str(), "%d,%d", &decoded.width, &decoded.height) != 2) return decoded;
    const std::string raw = dir.file("decoded.rgb");
    // The rgb24 raw format has no header and no row padding, which the offsets in At rely on. The
    // -y option lets each decode overwrite the file of the one before.
    RunProgram({"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", raw});
    std::ifstream in(raw, std::ios::binary);
    decoded.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return decoded;
}

class SavedStripFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffprobe");
        ASSERT_EQ(0, LoadCoreDefinitions(false, VELQ_SOURCE_DIR "/data/kzcore.xml", 0, "VelquarionPrefs"));
    }
    TempDir dir_;
};

TEST_F(SavedStripFrameTest, ACellIsSavedBesideTheOutputAtTheRatiosSize) {
    const struct {
        float ratio;
        // A ratio of 0 gives the full size, the same as 1.
        int width, height;
    } cases[] = {{0.5f, 320, 240}, {1.0f, 640, 480}, {0.0f, 640, 480}};
    for (const auto& c : cases) {
        strip_test::TestFrame frame = RedBlueFrame(640, 480, kColorI420, 41);
        ThumbStrip strip;
        ASSERT_TRUE(InitThumbStrip(strip, frame.info, 4, 10));
        // The clock may stand still because each round has a new strip that takes a single frame.
        strip.clockMs = [] { return 1000; };
        StripAddFrame(strip, frame.info);
        SetPrefFloat("videofilter.screenshot.ratio", c.ratio);
        ASSERT_EQ(0, SaveStripFrame(strip, 0, dir_.file("movie.mp4")));
        // The 41 given to RedBlueFrame is the frame number, and it becomes the _000041 of the
        // name.
        const Decoded saved = Decode(dir_.file("movie_000041.jpg"), dir_);
        EXPECT_EQ(c.width, saved.width) << c.ratio;
        EXPECT_EQ(c.height, saved.height) << c.ratio;
        // One quarter and three quarters of the width are the middles of the two halves, away from
        // the border where JPEG mixes the colours.
        EXPECT_TRUE(Near(saved.At(c.width / 4, c.height / 2), {255, 0, 0})) << c.ratio;
        EXPECT_TRUE(Near(saved.At(c.width * 3 / 4, c.height / 2), {0, 0, 255})) << c.ratio;
        // Every round writes the same name. Removing the file keeps a later round from reading an
        // old picture if its own save made none.
        std::remove(dir_.file("movie_000041.jpg").c_str());
    }
    ThumbStrip strip;
    strip_test::TestFrame frame = RedBlueFrame(64, 48, kColorBGR24);
    ASSERT_TRUE(InitThumbStrip(strip, frame.info, 2, 10));
    EXPECT_EQ(-1, SaveStripFrame(strip, 0, "")) << "no destination, nothing saved";
}

TEST_F(SavedStripFrameTest, APureRedBgrPictureDecodesRed) {
    std::string bgr;
    // The length 3 is needed because the text starts with a zero byte, and without it the string
    // would be empty.
    for (int i = 0; i < 32 * 16; ++i) bgr += std::string("\x00\x00\xff", 3);
    const std::string file = dir_.file("red.jpg");
    ASSERT_EQ(0, WriteJpegFile(file.c_str(), 90, 32, 16, reinterpret_cast<const uint8_t*>(bgr.data())));
    const Decoded red = Decode(file, dir_);
    EXPECT_EQ(32, red.width);
    EXPECT_EQ(16, red.height);
    EXPECT_TRUE(Near(red.At(16, 8), {255, 0, 0}, 10));
    // The folder does not exist, so the file cannot be opened and the result is -1.
    EXPECT_EQ(-1, WriteJpegFile(dir_.file("no folder/red.jpg").c_str(), 90, 32, 16,
                                reinterpret_cast<const uint8_t*>(bgr.data())));
}

}  // namespace
