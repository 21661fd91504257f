#include "core/media/aspect_fraction.h"

#include <gtest/gtest.h>

namespace {

TEST(AspectFraction, PixelAndDisplayAspects) {
    int32_t num = -1, den = -1;
    EXPECT_NEAR(64.0 / 45.0, GetAspectFraction({720, 576, 16.0 / 9.0}, &num, &den), 1e-9);
    EXPECT_EQ(64, num);
    EXPECT_EQ(45, den);
    // A zero width gives square pixels rather than a division by zero.
    EXPECT_EQ(1.0, GetAspectFraction({0, 576, 16.0 / 9.0}, &num, &den));
    EXPECT_EQ(1, num);
    EXPECT_EQ(1, den);
    // A zero aspect leaves the outputs alone.
    num = den = 7;
    EXPECT_EQ(0.0, GetAspectFraction({720, 576, 0.0}, &num, &den));
    EXPECT_EQ(0.0, GetAspectRatio({720, 576, 0.0}, &num, &den));
    EXPECT_EQ(7, num);
    EXPECT_EQ(7, den);

    EXPECT_NEAR(2.35, GetAspectRatio({1920, 816, 2.35}, &num, &den), 1e-12);
    EXPECT_EQ(47, num);
    EXPECT_EQ(20, den);
    EXPECT_NEAR(4.0 / 3.0, GetAspectRatio({640, 480, 4.0 / 3.0}, nullptr, nullptr), 1e-12);
}

}  // namespace
