// The picture texts as the picture page and the crop window read them.
#include "gui/picture_text.h"

#include <gtest/gtest.h>

namespace {

// The outputs start at -1, so the values checked afterwards must have been written by the parser.
// A missing height is accepted and read as 0 ("640x"), while a missing or zero width ("x480",
// "0x480") is refused, as is text without the "x".
TEST(PictureText, RatesSizesAndAspectsReadOrAreRefused) {
    int32_t n = -1, d = -1;
    EXPECT_TRUE(ParseFrameRateText("30000/1001", n, d));
    EXPECT_EQ(30000, n);
    EXPECT_EQ(1001, d);
    for (const char* bad : {"", "abc", "10/0", "0", "/5", "-25"}) EXPECT_FALSE(ParseFrameRateText(bad, n, d)) << bad;
    int32_t w = -1, h = -1;
    EXPECT_TRUE(ParsePictureSizeText("640x", w, h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(0, h);
    for (const char* bad : {"640", "x480", "640x4a", "0x480"}) EXPECT_FALSE(ParsePictureSizeText(bad, w, h)) << bad;
    double value = 0;
    for (const char* bad : {"", "4:0", "4/", "wide", "-2"}) EXPECT_FALSE(ParseAspectText(bad, value)) << bad;
    // 640 * 9 / 16 = 360. A zero aspect width has to give 0 instead of a division by zero.
    EXPECT_EQ(360, DeriveHeight(640, 16, 9));
    EXPECT_EQ(0, DeriveHeight(640, 0, 9)) << "a stream width of 0 after a failed probe";
}

TEST(PictureText, CropRectanglesAreReadAndCutToTheSource) {
    struct Case {
        const char* text;
        int32_t sourceWidth, sourceHeight;
        bool reads;
        int32_t crop[4];
    } cases[] = {
        {"0:85:720:400", 720, 576, true, {0, 85, 720, 400}},
        {"0:85:720:400", 640, 480, true, {0, 85, 640, 395}},
        {"100:0:600:480", 640, 480, true, {100, 0, 540, 480}},
        {"-8:-8:720:400", 640, 480, true, {-8, -8, 720, 400}},  // borders keep their size
        {"8:0:8:0", 0, 0, true, {8, 0, 8, 0}},                   // an unknown source cuts nothing
        {"1:2:3", 640, 480, false, {}},
        {"1:2:3:4:5", 640, 480, false, {}},
        {"1:2:-3:4", 640, 480, false, {}},
        {"a:b:c:d", 640, 480, false, {}},
    };
    for (const Case& c : cases) {
        // Zeroed for each row, so values of the row before cannot make this one pass.
        int32_t crop[4] = {};
        ASSERT_EQ(c.reads, ParseCropText(c.text, crop)) << c.text;
        if (!c.reads) continue;
        // "0:85:720:400" on a 640x480 source leaves 640 - 0 = 640 columns and 480 - 85 = 395 rows.
        // With x at 100, a width of 600 would end at 700, so it becomes 540.
        CutCropToSource(crop, c.sourceWidth, c.sourceHeight);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(c.crop[n], crop[n]) << c.text << " value " << n;
    }
}

}  // namespace
