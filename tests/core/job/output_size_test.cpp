// The output picture's size, which the job, the sources and the encoders agree on.
#include "core/job/transcode_job.h"
#include "tests/core/job/output_picture_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Checks the size GetOutputSize reports for a task with one video stream under different scale,
// aspect, shrink and crop preferences. Each row is a full scenario: preferences are reset, the
// row's own are applied, a task is built from the source size and display aspect, and both the
// size and the return value are compared. A second test covers a task that carries its own target
// size, and one with no video at all.
struct SizeCase {
    const char* what;
    std::vector<std::pair<const char*, int>> prefs;
    int sourceWidth, sourceHeight, darNum, darDen;
    int width, height;
    // The expected return value: true in just those rows where the resulting size differs from the
    // source size.
    bool changed;
};

TEST_F(OutputPicture, OutputSizeFollowsScaleAdjustAndShrink) {
    const std::vector<std::pair<const char*, int>> scale720x576 = {
        {"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 720}, {"videofilter.scale.height", 576}};
    auto with = [&](std::vector<std::pair<const char*, int>> extra) {
        std::vector<std::pair<const char*, int>> all = scale720x576;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // The adjusted rows can be traced by hand. Width from height at 16:9 gives 576 * 16 / 9 =
    // 1024. Height from width gives 720 * 9 / 16 = 405, which comes out as 400, so an adjusted
    // height is rounded more coarsely than to a multiple of 4. With shrink only, the width of 1024
    // is capped at the source's 720 and the height recomputed as 405, this time kept unrounded. An
    // aspect of 0:0 must not reach a division, so those rows expect the stream's size.
    const SizeCase cases[] = {
        {"no scaling keeps the stream", {}, 640, 360, 16, 9, 640, 360, false},
        {"scale rounds down to multiples of 4",
         {{"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 722}, {"videofilter.scale.height", 480}},
         720, 576, 4, 3, 720, 480, true},
        {"height from width by a given 16:9",
         with({{"videofilter.scale.adjust", 2}, {"overall.video.ar", 2}, {"overall.video.arNum", 16},
               {"overall.video.arDen", 9}}),
         720, 576, 4, 3, 720, 400, true},
        {"width from height by the stream's display aspect",
         with({{"videofilter.scale.adjust", 1}, {"overall.video.ar", 0}}), 720, 576, 16, 9, 1024, 576, true},
        {"shrink only caps the adjusted width",
         with({{"videofilter.scale.adjust", 1}, {"overall.video.ar", 0}, {"videofilter.scale.shrinkOnly", 1}}),
         720, 576, 16, 9, 720, 405, true},
        {"shrink only keeps a smaller stream",
         {{"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 1280}, {"videofilter.scale.height", 720},
          {"videofilter.scale.shrinkOnly", 1}},
         640, 360, 16, 9, 640, 360, false},
        {"crop turns the adjustment off",
         with({{"videofilter.scale.adjust", 2}, {"overall.video.ar", 2}, {"overall.video.arNum", 16},
               {"overall.video.arDen", 9}, {"videofilter.crop.mode", 1}}),
         720, 576, 4, 3, 720, 576, false},
        {"a zero display aspect falls back to the stream",
         with({{"videofilter.scale.adjust", 1}, {"overall.video.ar", 0}}), 720, 576, 0, 0, 720, 576, false},
        {"a zero given aspect falls back to the stream",
         with({{"videofilter.scale.adjust", 2}, {"overall.video.ar", 2}, {"overall.video.arNum", 0},
               {"overall.video.arDen", 0}}),
         720, 576, 4, 3, 720, 576, false},
        {"a zero stream size with the stream's ratio",
         with({{"videofilter.scale.adjust", 2}, {"overall.video.ar", 3}, {"overall.video.arNum", 16},
               {"overall.video.arDen", 9}}),
         0, 0, 0, 0, 0, 0, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SetPrefs only adds to what is set, so without the reset a row would inherit the scale or
        // crop settings of the one before.
        ResetPrefs();
        SetPrefs(c.prefs);
        Task task = TaskWithStream(c.sourceWidth, c.sourceHeight, 25, 1, c.darNum, c.darDen);
        // Starting from -1 shows that the size is written even when the function returns false.
        int32_t w = -1, h = -1;
        EXPECT_EQ(c.changed, task.GetOutputSize(&w, &h));
        EXPECT_EQ(c.width, w);
        EXPECT_EQ(c.height, h);
    }
}

TEST_F(OutputPicture, OutputSizeOfStackTaskUsesItsTarget) {
    SetPrefs({{"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 320}, {"videofilter.scale.height", 240}});
    Task task = TaskWithStream(720, 576, 25, 1);
    // With this flag the task's target replaces the 320x240 of the preferences. It is still
    // rounded down to multiples of 4: 643 becomes 640 and 481 becomes 480.
    task.flags |= TaskOwnGeometry;
    task.targetWidth = 643;
    task.targetHeight = 481;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(task.GetOutputSize(&w, &h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);

    Task noVideo;
    // w and h still hold 640 and 480 here, so the zeros prove that a task without video overwrites
    // them.
    EXPECT_FALSE(noVideo.GetOutputSize(&w, &h));
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
}

}  // namespace
