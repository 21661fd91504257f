/*
 * Answers what a layout code means for a raw picture: its bytes, the size its chroma allows and
 * its name.
 */
#include "core/media/color_space.h"

int32_t GetFrameSize(int32_t width, int32_t height, int32_t colorSpace) {
    // Unsigned so that absurd geometry wraps as 32-bit arithmetic does instead of being undefined.
    uint32_t pixels = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    uint32_t bytes;
    switch (colorSpace) {
    case kColorI422:
    case kColorYUY2: bytes = 2 * pixels; break;
    case kColorI444:
    case kColorRGB24:
    case kColorBGR24: bytes = 3 * pixels; break;
    case kColorRGB32:
    case kColorBGR32: bytes = 4 * pixels; break;
    // Multiplying before halving loses at most half a byte: 5 x 5 pixels give 75 / 2 = 37.
    // kColorRaw is sized here too.
    default: bytes = pixels * 3 / 2; break;
    }
    return static_cast<int32_t>(bytes);
}

void FitToChromaSamples(int32_t colorSpace, int32_t* width, int32_t* height) {
    switch (colorSpace) {
    case kColorI444:
    case kColorRGB24:
    case kColorBGR24:
    case kColorRGB32:
    case kColorBGR32: return;
    case kColorI422:
    // Clearing the lowest bit rounds down, 721 to 720; the height may stay odd because chroma has
    // every row.
    case kColorYUY2: *width &= ~1; return;
    default:
        *width &= ~1;
        *height &= ~1;
    }
}

const char* GetColorspaceName(int32_t colorSpace, bool upperCase) {
    // Both tables are indexed by the code, so their order must follow the ColorSpace values.
    static const char* const kUpper[] = {"I420", "YV12", "I422", "I444", "YUY2", "RGB", "BGR24", "RGB32", "BGR32"};
    static const char* const kLower[] = {"i420", "yv12", "i422", "i444", "yuy2", "rgb24", "bgr24", "rgb32", "bgr32"};
    if (colorSpace < 0 || colorSpace > kColorBGR32) return "";
    return upperCase ? kUpper[colorSpace] : kLower[colorSpace];
}
