// The output frame rate: its sources in order, and its texts.
#include "core/job/frame_rate.h"

#include "core/job/transcode_job.h"
#include "tests/core/job/output_picture_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One row of the table: the preferences to set, three candidate rates as numerator and denominator
// (the job's, the task's target, the stream's), then the rate, text and changed flag expected. A
// pair of 0, 0 stands for a source that gives no rate.
struct RateCase {
    const char* what;
    std::vector<std::pair<const char*, int>> prefs;
    int jobNum, jobDen, targetNum, targetDen, streamNum, streamDen;
    int num, den;
    const char* text;
    bool changed;
};

TEST_F(OutputPicture, FrameRateSourcesInOrderAndTexts) {
    const std::vector<std::pair<const char*, int>> frame24 = {
        {"videofilter.frame.enabled", 1}, {"videofilter.frame.fps", 24}, {"videofilter.frame.fpsScale", 1}};
    // The flag compares the result with the stream's rate, not the sources used: 1000/1 is
    // replaced by 25/1 and counts as changed, while 50/2 passes through as it is and does not,
    // though its text is "25.000".
    const RateCase cases[] = {
        {"NTSC stays a fraction", {}, 0, 0, 0, 0, 30000, 1001, 30000, 1001, "30000/1001", false},
        {"an even denominator prints the quotient", {}, 0, 0, 0, 0, 50, 2, 50, 2, "25.000", false},
        {"a whole rate prints as an integer", {}, 0, 0, 0, 0, 25, 1, 25, 1, "25", false},
        {"above 120 becomes 25", {}, 0, 0, 0, 0, 1000, 1, 25, 1, "25", true},
        {"no rate at all becomes 25", {}, 0, 0, 0, 0, 0, 0, 25, 1, "25", true},
        {"the frame filter overrides the stream", frame24, 0, 0, 0, 0, 25, 1, 24, 1, "24", true},
        {"the task's target overrides the stream", {}, 0, 0, 50, 1, 25, 1, 50, 1, "50", true},
        {"the job's format comes first", frame24, 60, 1, 50, 1, 25, 1, 60, 1, "60", true},
        {"a filter rate with a zero scale is skipped",
         {{"videofilter.frame.enabled", 1}, {"videofilter.frame.fps", 24}, {"videofilter.frame.fpsScale", 0}},
         0, 0, 0, 0, 25, 1, 25, 1, "25", false},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the frame filter of one row would still be on in the next.
        ResetPrefs();
        SetPrefs(c.prefs);
        Task task = TaskWithStream(320, 240, c.streamNum, c.streamDen);
        task.fpsNum = c.targetNum;
        task.fpsDen = c.targetDen;
        TranscodeJob job;
        job.format.fpsNum = c.jobNum;
        job.format.fpsDen = c.jobDen;
        task.job = &job;
        int32_t num = 0, den = 0;
        task.GetFrameRate(&num, &den);
        EXPECT_EQ(c.num, num);
        EXPECT_EQ(c.den, den);
        EXPECT_EQ(c.text, GetFrameRateText(&task));
        // The cast keeps the division out of integers, where 30000 / 1001 would give 29. Each
        // row's expected denominator must be nonzero.
        EXPECT_FLOAT_EQ(static_cast<float>(c.num) / c.den, GetFrameRateValue(&task));
        EXPECT_EQ(c.changed, IsFrameRateChanged(&task));
        // The job is declared after the task and so is destroyed first; the task must not keep its
        // address.
        task.job = nullptr;
    }
    EXPECT_EQ("", GetFrameRateText(nullptr));
    EXPECT_EQ(0.0f, GetFrameRateValue(nullptr));
    EXPECT_FALSE(IsFrameRateChanged(nullptr));
}

}  // namespace
