/*
 * Finds the limiting side by comparing cross products, which avoids rounding before the final
 * division.
 */
#include "gui/preview_fit.h"

#include <cstdint>

PreviewPlace FitPreviewPicture(int frameWidth, int frameHeight, int areaWidth, int areaHeight) {
    PreviewPlace place{0, 0, areaWidth, areaHeight};
    if (frameWidth <= 0 || frameHeight <= 0) return place;
    // For 1920x1080 in 800x600, across is 864000 and down 1152000, so height becomes 450 and y 75.
    const int64_t across = static_cast<int64_t>(areaWidth) * frameHeight;
    const int64_t down = static_cast<int64_t>(areaHeight) * frameWidth;
    if (across < down) {
        place.height = static_cast<int>(across / frameWidth);
        place.y = (areaHeight - place.height) / 2;
    } else if (across > down) {
        place.width = static_cast<int>(down / frameHeight);
        place.x = (areaWidth - place.width) / 2;
    }
    return place;
}
