// The frame cache's size, from the setting or from the memory available.
#include "core/job/transcode_job.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FrameCache, FromTheSettingOrTheAvailableMemory) {
    const int64_t GB = int64_t(1) << 30;
    const struct {
        int32_t cacheSizeMB;
        int64_t available;
        int64_t expectedKB;
    } cases[] = {{100, 8 * GB, 102400}, {0, 8 * GB, 524288}, {0, GB, 262144}, {0, 0, 524288}, {0, 2 * GB, 524288}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expectedKB, FrameCacheKB(c.cacheSizeMB, c.available)) << c.cacheSizeMB << " MB, " << c.available;
}

}  // namespace
