/*
 * Settles the output frame rate as a numerator and denominator, and derives the text, the quotient
 * and the changed test from that one result. The job's format comes first, then the preferences,
 * the task's own rate and its first stream, a later source being read only while the pair has a 0
 * part. The final fallback leaves a nonzero denominator, which the divisions further down rely on.
 */
#include "core/job/frame_rate.h"

#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"

#include <cmath>

namespace {

constexpr int32_t kHighestFrameRate = 120;

}  // namespace

void Task::GetFrameRate(int32_t* numerator, int32_t* denominator) const {
    int32_t num = 0, den = 0;
    if (job) {
        num = job->format.fpsNum;
        den = job->format.fpsDen;
    }
    if ((num == 0 || den == 0) && GetPrefInt("videofilter.frame.enabled")) {
        num = GetPrefInt("videofilter.frame.fps");
        den = GetPrefInt("videofilter.frame.fpsScale");
    }
    if (num == 0 || den == 0) {
        if (fpsNum && fpsDen) {
            num = static_cast<int32_t>(fpsNum);
            den = static_cast<int32_t>(fpsDen);
        } else if (!videoStreams.empty()) {
            num = videoStreams[0].fpsNum;
            den = videoStreams[0].fpsDen;
        }
    }
    // The integer quotient drops the fraction, so 241/2 (120.5) still passes while 121/1 becomes
    // 25/1.
    if (num == 0 || den == 0 || num / den > kHighestFrameRate) {
        num = 25;
        den = 1;
    }
    *numerator = num;
    *denominator = den;
}

std::string GetFrameRateText(const Task* task) {
    if (!task) return std::string();
    int32_t num = 0, den = 0;
    task->GetFrameRate(&num, &den);
    if (den == 1) return FormatInt(num);
    if (den % 2 != 0) return FormatInt(num) + "/" + FormatInt(den);
    return FormatFixed(static_cast<double>(num) / den, 3);
}

float GetFrameRateValue(const Task* task) {
    if (!task) return 0.0f;
    int32_t num = 0, den = 0;
    task->GetFrameRate(&num, &den);
    return static_cast<float>(num) / static_cast<float>(den);
}

bool IsFrameRateChanged(const Task* task) {
    if (!task) return false;
    double streamRate = 0.0;
    if (!task->videoStreams.empty()) {
        const VideoStreamInfo& s = task->videoStreams.front();
        if (s.fpsNum && s.fpsDen) streamRate = static_cast<double>(s.fpsNum) / s.fpsDen;
    }
    // 24000/1001 against 24 differs by about 0.024 and counts as unchanged.
    return std::fabs(streamRate - GetFrameRateValue(task)) >= 0.1;
}
