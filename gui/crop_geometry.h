// The crop window's rectangle arithmetic, apart from its windows: the
// rectangle in source pixels, how a mode and ratio constrain it, the rounding
// step, and the rectangle read back from where the picture sits in the frame.
#pragma once

#include <cstdint>

enum CropMode : int32_t {
    FreeCropping = 0,
    KeepAspectRatio = 1,
    FitWidth = 2,
    FitHeight = 3,
    AutoDetect = 4,
};

enum CropFlags : uint32_t {
    CropHeightGiven = 4,  // keep the height and derive the width from the ratio
};

struct CropGeometry {
    int32_t sourceWidth = 0, sourceHeight = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    float aspectRatio = 0;  // width / height kept; 0 none
    int32_t mode = FreeCropping;
    int32_t dividable = 8;    // width and height are multiples of it
    int32_t displayScale = 1; // source pixels per screen pixel

    // The largest rectangle of the ratio inside the source, centred, then
    // constrained as SetCrop does. Nothing without a ratio.
    void FitRatio();
    // Takes a size as the mode and ratio allow, rounded down to the step (at
    // least one step); the position changes only in the fit modes.
    void SetCrop(int32_t newWidth, int32_t newHeight, uint32_t flags);
    // The rectangle from the screen: the picture's offset inside the frame's
    // inner area and that area's size, in screen pixels.
    void FromWindows(int32_t pictureLeft, int32_t pictureTop, int32_t innerWidth, int32_t innerHeight);
};

// "a:b" as a / b (0 when b is 0) or one decimal number; 0 for a text that does not read.
float ReadCropAspect(const char* text);
