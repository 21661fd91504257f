/*
 * Checks where FitPreviewPicture places a frame inside a preview area, comparing position and size
 * with table values worked out by hand.
 */
#include "gui/preview_fit.h"

#include <gtest/gtest.h>

// Fractions are dropped: 1280x720 in 400x300 gets height 400*720/1280 = 225 and y = 75/2 = 37; in
// 300x400 the height 168.75 becomes 168 and y is 232/2 = 116.
TEST(PreviewFit, TheFrameFillsOneSideAndIsCentredOnTheOther) {
    struct Case {
        int frameWidth, frameHeight, areaWidth, areaHeight;
        PreviewPlace want;
    } cases[] = {
        {1280, 720, 400, 300, {0, 37, 400, 225}},
        {1280, 720, 300, 400, {0, 116, 300, 168}},
        {640, 480, 800, 300, {200, 0, 400, 300}},  // a wide area: full height, centred across
        {320, 240, 400, 300, {0, 0, 400, 300}},    // the same proportions fill the area
    };
    for (const Case& c : cases) {
        const PreviewPlace got = FitPreviewPicture(c.frameWidth, c.frameHeight, c.areaWidth, c.areaHeight);
        EXPECT_EQ(c.want.x, got.x) << c.frameWidth << "x" << c.frameHeight << " in " << c.areaWidth << "x"
                                   << c.areaHeight;
        EXPECT_EQ(c.want.y, got.y) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(c.want.width, got.width) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(c.want.height, got.height) << c.areaWidth << "x" << c.areaHeight;
    }
}
