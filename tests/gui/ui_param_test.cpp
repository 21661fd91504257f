// "overall.ui.param": the window's size, place and opacity, and the defaults
// that every malformed text gives.
#include "gui/ui_param.h"

#include <gtest/gtest.h>

namespace {

// Feeds texts to ParseUiParam and checks the parsed fields. Width and height are enough, and a
// position and then an opacity may follow. Fields left out keep -1 or no position.
TEST(UiParamTest, NumbersGiveSizePlaceAndOpacity) {
    UiParam placed = ParseUiParam("800,600,10,20", 1);
    EXPECT_EQ(800, placed.width);
    EXPECT_EQ(600, placed.height);
    EXPECT_TRUE(placed.hasPosition);
    EXPECT_EQ(10, placed.x);
    EXPECT_EQ(20, placed.y);
    EXPECT_EQ(-1, placed.opacity);
    UiParam sized = ParseUiParam(" 800 , 600 ", 1);
    EXPECT_EQ(800, sized.width);
    EXPECT_FALSE(sized.hasPosition);
    // A negative position is accepted, while a negative width is malformed, as "-5,600" shows
    // below.
    EXPECT_EQ(200, ParseUiParam("800,600,-10,20,200", 2).opacity);
    EXPECT_EQ(-10, ParseUiParam("800,600,-10,20,200", 2).x);
}

TEST(UiParamTest, MalformedTextsGiveTheDefaults) {
    // One bad field spoils the whole text: "800,600,10,20,256" has a good size and place, but the
    // opacity is above 255, so none of it is used.
    for (const char* text : {"", "words", "800", "800,", "800,six", "800,600,10,20,200,5", "99999999999,600",
                             "800,600,10,20,256", "800,600,1e3,20", "-5,600"}) {
        UiParam normal = ParseUiParam(text, 1);
        EXPECT_EQ(-1, normal.width) << text;
        EXPECT_EQ(-1, normal.height) << text;
        EXPECT_FALSE(normal.hasPosition) << text;
        EXPECT_EQ(-1, normal.opacity) << text;
        // Mode 0 has a default height of its own, where mode 1 answers -1.
        EXPECT_EQ(400, ParseUiParam(text, 0).height) << "the simple mode's height, for " << text;
    }
}

}  // namespace
