// The clip window's times, marks, segment and slider commands.
#include "gui/clip_marks.h"

#include <gtest/gtest.h>

namespace {

// The tenths are cut, not rounded: 61050 ms is 61 seconds and 50 ms, and 50 / 100 gives 0. Minutes
// do not roll over into hours, so 3700999 ms shows 61 minutes, 40 seconds and 999 / 100 = 9.
TEST(ClipMarks, TimesShowMinutesSecondsAndTenths) {
    EXPECT_EQ("2:05:4", FormatClipTime(125400));
    EXPECT_EQ("1:01:0", FormatClipTime(61050));
    EXPECT_EQ("0:00:0", FormatClipTime(0));
    EXPECT_EQ("61:40:9", FormatClipTime(3700999));
}

// Zero stands for "not set" in the task's range and in the preferences. One nonzero end of the
// task's range is enough to shut out both preferences: begin 3000 with end 0 runs to 60000, and
// the preferred length of 20000 is not used.
TEST(ClipMarks, TheWindowOpensWithTheTasksRangeOrTheDecodingRange) {
    struct Case {
        int32_t begin, end, startPref, lengthPref, duration;
        ClipMarks expected;
    } cases[] = {
        {0, 0, 5000, 20000, 60000, {5000, 25000}},  // the length counts from the start
        {0, 0, 0, 0, 60000, {0, 60000}},            // no out point: the media's end
        {0, 0, 5000, 0, 60000, {5000, 60000}},
        {3000, 0, 5000, 20000, 60000, {3000, 60000}},  // the task's own range wins
        {0, 9000, 5000, 20000, 60000, {0, 9000}},
        {0, 0, 0, 0, 0, {0, 0}},  // no duration known
    };
    for (const Case& c : cases) {
        const ClipMarks marks = InitialClipMarks(c.begin, c.end, c.startPref, c.lengthPref, c.duration);
        EXPECT_EQ(c.expected.inMs, marks.inMs) << c.begin << " " << c.end << " " << c.startPref;
        EXPECT_EQ(c.expected.outMs, marks.outMs) << c.begin << " " << c.end << " " << c.startPref;
    }
}

// One pair of marks goes through all three calls, so each step starts from the result of the step
// before. The last call moves only the in point, because 5000 still lies before 60000.
TEST(ClipMarks, MarksKeepTheInPointBeforeTheOutPoint) {
    ClipMarks marks{20000, 40000};
    MarkClipOut(marks, 10000);
    EXPECT_EQ(0, marks.inMs) << "an out point before the in point resets the in point";
    EXPECT_EQ(10000, marks.outMs);
    MarkClipIn(marks, 15000, 60000);
    EXPECT_EQ(15000, marks.inMs);
    EXPECT_EQ(60000, marks.outMs) << "an out point before the new in point becomes the media's end";
    MarkClipIn(marks, 5000, 60000);
    EXPECT_EQ(60000, marks.outMs);
}

TEST(ClipMarks, OkWritesNoEndForAnOutPointAtTheMediaEnd) {
    struct Case {
        int32_t out, duration, end;
    } cases[] = {
        {60000, 60000, 0},  // at the end: 0, so that no older end is kept
        {61000, 60000, 0},
        {0, 60000, 0},
        {30000, 60000, 30000},
        {30000, 0, 30000},  // no duration known: the out point as it is
    };
    for (const Case& c : cases) EXPECT_EQ(c.end, ClipEndForTask(c.out, c.duration)) << c.out << " " << c.duration;
}

// An out point of 0 counts as the media's end. For {15000, 0} on 300 pixels, x is 15000 * 300 /
// 60000 = 75, and the width is 45000 * 300 / 60000 + 1 = 226.
TEST(ClipMarks, TheSegmentSpansTheClipOnTheStrip) {
    SegmentPlace place;
    ASSERT_TRUE(PlaceClipSegment({15000, 0}, 60000, 300, place));
    EXPECT_EQ(75, place.x);
    EXPECT_EQ(226, place.width);
    ASSERT_TRUE(PlaceClipSegment({0, 30000}, 60000, 300, place));
    EXPECT_EQ(0, place.x);
    EXPECT_EQ(151, place.width);
    // The product 7200000 * 2000 is 14.4 billion, more than 32 bits hold, so the scaling has to be
    // done in a wider type.
    ASSERT_TRUE(PlaceClipSegment({0, 7200000}, 7200000, 2000, place)) << "two hours do not overflow";
    EXPECT_EQ(2001, place.width);
    EXPECT_FALSE(PlaceClipSegment({0, 0}, 0, 300, place)) << "no duration";
}

// Hue is scaled from 180 down to 100: 50 * 100 / 180 is 27.7, cut to 27, and -180 becomes -100.
// Brightness goes through unchanged.
TEST(ClipMarks, SlidersSendThePlayersPictureProperties) {
    struct Case {
        int control, position;
        const char* command;
    } cases[] = {
        {1088, -20, "set_property brightness -20"},
        {1089, 75, "set_property contrast 50"},
        {1092, 99, "set_property saturation 0"},  // (99 - 100) / 2 truncated towards zero
        {1092, 300, "set_property saturation 100"},
        {1094, 50, "set_property hue 27"},
        {1094, -180, "set_property hue -100"},
        {1096, 10, ""},  // gamma reaches the player only with a restart
    };
    for (const Case& c : cases) EXPECT_EQ(c.command, PictureSliderCommand(c.control, c.position)) << c.control;
}

}  // namespace
