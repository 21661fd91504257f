// The crop window's rectangle arithmetic: fitted ratios, the fit modes, the
// rounding step and the rectangle read back from a dragged picture.
#include "gui/crop_geometry.h"
#include "gui/picture_text.h"

#include <gtest/gtest.h>

namespace {

// Two tests fill a CropGeometry by hand, run its calculations and compare the result field by
// field through ExpectRect, so no window is needed. One walks a table of sources, ratios and
// modes; the other follows a drag and then a typed rectangle on the same object. The last test
// checks the ratio parser alone.
struct Rect {
    int32_t x, y, width, height;
};

void ExpectRect(const Rect& expected, const CropGeometry& g, const char* what) {
    EXPECT_EQ(expected.x, g.x) << what;
    EXPECT_EQ(expected.y, g.y) << what;
    EXPECT_EQ(expected.width, g.width) << what;
    EXPECT_EQ(expected.height, g.height) << what;
}

TEST(CropGeometry, RatiosModesAndTheStep) {
    // Sizes are cut down to a multiple of dividable, but centring uses the size before that cut:
    // 720 / (1280 / 720) = 405, so y = (576 - 405) / 2 = 85 while the height becomes 400. A size
    // below one step is raised to one step, as width 8 is at step 16.
    struct Case {
        const char* what;
        int32_t sourceWidth, sourceHeight;
        float ratio;
        int32_t mode, dividable;
        bool fit;  // FitRatio, else SetCrop(width, height)
        int32_t width, height;
        uint32_t flags;
        Rect expected;
    } cases[] = {
        {"720x576 at 1280/720", 720, 576, 1280.0f / 720.0f, KeepAspectRatio, 8, true, 0, 0, 0, {0, 85, 720, 400}},
        {"fit width 2.35", 1920, 1080, 2.35f, FitWidth, 8, false, 0, 0, 0, {0, 131, 1920, 816}},
        {"fit height 4:3", 1920, 1080, 4.0f / 3.0f, FitHeight, 8, false, 0, 0, 0, {240, 0, 1440, 1080}},
        {"free, step 8", 720, 576, 0, FreeCropping, 8, false, 645, 362, 0, {0, 0, 640, 360}},
        {"width 8 at step 16", 720, 576, 0, FreeCropping, 16, false, 8, 100, 0, {0, 0, 16, 96}},
        {"height given at 2:1", 720, 576, 2.0f, KeepAspectRatio, 1, false, 0, 200, CropHeightGiven, {0, 0, 400, 200}},
        {"fit width without a ratio", 720, 576, 0, FitWidth, 8, false, 0, 0, 0, {0, 0, 8, 8}},
    };
    for (const Case& c : cases) {
        CropGeometry g;
        g.sourceWidth = c.sourceWidth;
        g.sourceHeight = c.sourceHeight;
        g.aspectRatio = c.ratio;
        g.mode = c.mode;
        g.dividable = c.dividable;
        if (c.fit) g.FitRatio();
        else g.SetCrop(c.width, c.height, c.flags);
        ExpectRect(c.expected, g, c.what);
    }
}

TEST(CropGeometry, ADraggedPictureMovesTheRectangleAtTheDisplayScale) {
    CropGeometry g;
    g.sourceWidth = 640;
    g.sourceHeight = 480;
    g.displayScale = 2;
    // The picture's offset is negated and scaled: -5 at 2:1 gives x = 10, and a width of 160 gives
    // 320.
    g.FromWindows(-5, -10, 160, 120);
    ExpectRect({10, 20, 320, 240}, g, "at 2:1");
    g.FromWindows(-15, -10, 160, 120);  // the picture dragged 10 px to the left
    EXPECT_EQ(30, g.x);
    // A typed rectangle, then the cut at the source's edges that ApplyCrop makes.
    int32_t crop[4] = {};
    ASSERT_TRUE(ParseCropText("8:10:640:360", crop));
    g.x = crop[0];
    g.y = crop[1];
    // SetCrop keeps the x and y set before it and does not clip: 8 + 640 = 648 passes the source's
    // 640, so only the cut below shortens the width to 632.
    g.SetCrop(crop[2], crop[3], 0);
    ExpectRect({8, 10, 640, 360}, g, "typed");
    int32_t applied[4] = {g.x, g.y, g.width, g.height};
    CutCropToSource(applied, g.sourceWidth, g.sourceHeight);
    EXPECT_EQ(632, applied[2]);
}

TEST(CropGeometry, AspectTextsReadAsTheWindowTakesThem) {
    EXPECT_FLOAT_EQ(2.35f, ReadCropAspect("2.35"));
    EXPECT_FLOAT_EQ(16.0f / 9.0f, ReadCropAspect("16:9"));
    // Zero is the answer for no usable ratio, which also covers a zero divisor.
    EXPECT_EQ(0, ReadCropAspect("16:0"));
    EXPECT_EQ(0, ReadCropAspect(""));
    EXPECT_EQ(0, ReadCropAspect(nullptr));
}

}  // namespace
