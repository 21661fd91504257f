/*
 * Works out the output picture size from the first video stream, the task's own geometry and the
 * scale settings. GetOutputSize picks a starting size, lets one side follow the other through the
 * two helpers or applies the shrink limit, and falls back to the source size when a side ends as
 * 0.
 */
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"

#include <cstdint>

namespace {

// Rounds toward zero to a multiple of step: 853 by 8 gives 848.
int64_t DownTo(int64_t value, int64_t step) { return value / step * step; }

// The adjusted width for a height (adjustment 1) by "overall.video.ar"; 0 when a divisor is 0.
int64_t WidthForHeight(int64_t h, const VideoStreamInfo& s) {
    int64_t arNum = GetPrefInt("overall.video.arNum"), arDen = GetPrefInt("overall.video.arDen");
    switch (GetPrefInt("overall.video.ar")) {
        case 0: return s.darDen ? h * s.darNum / s.darDen : 0;
        // A 1920x1080 source at height 480 gives 853; multiplying before dividing keeps the
        // precision.
        case 1: return s.height ? h * s.width / s.height : 0;
        case 2: return arDen ? h * arNum / arDen : 0;
        default: return s.height && arNum ? arDen * s.width * h / s.height / arNum : 0;
    }
}

int64_t HeightForWidth(int64_t w, const VideoStreamInfo& s) {
    int64_t arNum = GetPrefInt("overall.video.arNum"), arDen = GetPrefInt("overall.video.arDen");
    switch (GetPrefInt("overall.video.ar")) {
        case 0: return s.darNum ? w * s.darDen / s.darNum : 0;
        case 1: return s.width ? w * s.height / s.width : 0;
        case 2: return arNum ? w * arDen / arNum : 0;
        // The inverse of the default rule in WidthForHeight, with the same two settings swapped.
        default: return s.width && arDen ? arNum * s.height * w / s.width / arDen : 0;
    }
}

}  // namespace

bool Task::GetOutputSize(int32_t* width, int32_t* height) const {
    if (videoStreams.empty()) {
        *width = *height = 0;
        return false;
    }
    const VideoStreamInfo& s = videoStreams.front();
    int64_t w = s.width, h = s.height;
    if ((flags & TaskOwnGeometry) && targetWidth && targetHeight) {
        w = DownTo(targetWidth, 4);
        h = DownTo(targetHeight, 4);
    } else if (GetPrefInt("videofilter.scale.enabled")) {
        w = DownTo(GetPrefInt("videofilter.scale.width"), 4);
        h = DownTo(GetPrefInt("videofilter.scale.height"), 4);
    }
    const bool cropOrExpand = GetPrefInt("videofilter.crop.mode") || GetPrefInt("videofilter.expand.enabled");
    // Cropping or expanding switches off both the adjustment and the shrink limit.
    const int adjust = cropOrExpand ? 0 : GetPrefInt("videofilter.scale.adjust");
    const bool shrinkOnly = GetPrefInt("videofilter.scale.shrinkOnly") != 0;
    if (adjust == 1) {
        int64_t w2 = WidthForHeight(h, s);
        if (shrinkOnly && w2 > w) {
            // Height shrinks by the same factor as width: 640x480 with w2 853 becomes 640x360. It
            // must be computed before w2 is overwritten.
            h = h * w / w2;
            w2 = w;
        }
        w = DownTo(w2, 8);
    } else if (adjust == 2) {
        int64_t h2 = HeightForWidth(w, s);
        if (shrinkOnly && h2 > h) {
            w = h * w / h2;
            h2 = h;
        }
        h = DownTo(h2, 8);
    } else if (!cropOrExpand && shrinkOnly && (w > s.width || h > s.height)) {
        w = s.width;
        h = s.height;
    }
    if (w == 0 || h == 0) {
        w = s.width;
        h = s.height;
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    // One factor is widened first, so the product is formed in 64 bits.
    return w * h != static_cast<int64_t>(s.width) * s.height;
}
