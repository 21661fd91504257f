/*
 * Keeps a crop rectangle in source pixels consistent with its mode, ratio and rounding step.
 * FitRatio and FromWindows set the position and then pass the size to SetCrop, which has the last
 * word on size and, in the fit modes, on position.
 */
#include "gui/crop_geometry.h"

#include "gui/picture_text.h"

#include <string_view>

void CropGeometry::FitRatio() {
    if (aspectRatio <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
    int32_t w = sourceWidth;
    // Full width is tried first. For 1920x1080, ratio 2 gives 1920x960 with y at 60; ratio 1 would
    // need a height of 1920, so it becomes 1080x1080 with x at 420.
    int32_t h = static_cast<int32_t>(static_cast<float>(sourceWidth) / aspectRatio);
    if (h > sourceHeight) {
        h = sourceHeight;
        w = static_cast<int32_t>(static_cast<float>(sourceHeight) * aspectRatio);
    }
    x = (sourceWidth - w) / 2;
    y = (sourceHeight - h) / 2;
    SetCrop(w, h, 0);
}

void CropGeometry::SetCrop(int32_t newWidth, int32_t newHeight, uint32_t flags) {
    if (aspectRatio > 0) {
        if (mode == FitWidth) {
            x = 0;
            newWidth = sourceWidth;
            newHeight = static_cast<int32_t>(static_cast<float>(sourceWidth) / aspectRatio);
            y = (sourceHeight - newHeight) / 2;
        } else if (mode == FitHeight) {
            y = 0;
            newHeight = sourceHeight;
            newWidth = static_cast<int32_t>(static_cast<float>(sourceHeight) * aspectRatio);
            x = (sourceWidth - newWidth) / 2;
        } else if (flags & CropHeightGiven) {
            newWidth = static_cast<int32_t>(static_cast<float>(newHeight) * aspectRatio);
        } else {
            newHeight = static_cast<int32_t>(static_cast<float>(newWidth) / aspectRatio);
        }
    }
    const int32_t step = dividable > 0 ? dividable : 1;
    // Integer division rounds down: 1085 with a step of 8 becomes 1080.
    width = newWidth / step * step;
    height = newHeight / step * step;
    if (width < step) width = step;
    if (height < step) height = step;
}

void CropGeometry::FromWindows(int32_t pictureLeft, int32_t pictureTop, int32_t innerWidth, int32_t innerHeight) {
    // The picture slides left under the frame as the crop moves right: a left of -50 at scale 2
    // gives x = 100.
    x = -pictureLeft * displayScale;
    y = -pictureTop * displayScale;
    SetCrop(innerWidth * displayScale, innerHeight * displayScale, 0);
}

float ReadCropAspect(const char* text) {
    if (!text) return 0;
    const std::string_view limited = std::string_view(text).substr(0, 15);
    double value = 0;
    return ParseAspectText(limited, value) ? static_cast<float>(value) : 0;
}
