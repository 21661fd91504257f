/*
 * Checks the byte size and the two names of a frame for each colour space code, and the rounding
 * of a picture size to whole chroma samples, each from a table of cases.
 */
#include "core/media/color_space.h"

#include <gtest/gtest.h>

namespace {

TEST(PipeFormats, FrameSizesAndNames) {
    // The odd 3x3 picture shows the rounding: 4:2:0 takes 9 * 3 / 2 = 13 bytes, the half byte
    // dropped, and 4:2:2 takes 9 * 2 = 18. The codes 9, kColorRaw and -1 get the 4:2:0 size.
    struct Case {
        int32_t width, height, colorSpace, size;
        const char* upper;
        const char* lower;
    } cases[] = {
        {3, 3, kColorI420, 13, "I420", "i420"},      {3, 3, kColorI422, 18, "I422", "i422"},
        {3, 3, 9, 13, "", ""},                       {4, 2, kColorYV12, 12, "YV12", "yv12"},
        {4, 2, kColorI444, 24, "I444", "i444"},      {4, 2, kColorYUY2, 16, "YUY2", "yuy2"},
        {4, 2, kColorRGB24, 24, "RGB", "rgb24"},     {4, 2, kColorBGR24, 24, "BGR24", "bgr24"},
        {4, 2, kColorRGB32, 32, "RGB32", "rgb32"},   {4, 2, kColorBGR32, 32, "BGR32", "bgr32"},
        {4, 2, kColorRaw, 12, "", ""},               {4, 2, -1, 12, "", ""},
        {720, 576, kColorI420, 622080, "I420", "i420"}, {1920, 1080, kColorI420, 3110400, "I420", "i420"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.size, GetFrameSize(c.width, c.height, c.colorSpace)) << c.colorSpace;
        EXPECT_STREQ(c.upper, GetColorspaceName(c.colorSpace, true)) << c.colorSpace;
        EXPECT_STREQ(c.lower, GetColorspaceName(c.colorSpace, false)) << c.colorSpace;
    }
}

TEST(PipeFormats, SizesFitWholeChromaSamples) {
    // Starting from 721x405, 4:2:0 layouts lose a column and a row, 4:2:2 layouts only a column,
    // and layouts with full chroma nothing.
    struct Case {
        int32_t colorSpace, width, height;
    } cases[] = {
        {kColorI420, 720, 404}, {kColorYV12, 720, 404}, {kColorRaw, 720, 404}, {kColorI422, 720, 405},
        {kColorYUY2, 720, 405}, {kColorI444, 721, 405}, {kColorRGB24, 721, 405}, {kColorBGR32, 721, 405},
    };
    for (const Case& c : cases) {
        int32_t width = 721, height = 405;
        FitToChromaSamples(c.colorSpace, &width, &height);
        EXPECT_EQ(c.width, width) << c.colorSpace;
        EXPECT_EQ(c.height, height) << c.colorSpace;
        // Sizes that are already even must come back unchanged.
        int32_t evenWidth = 720, evenHeight = 404;
        FitToChromaSamples(c.colorSpace, &evenWidth, &evenHeight);
        EXPECT_EQ(720, evenWidth);
        EXPECT_EQ(404, evenHeight);
    }
}

}  // namespace
