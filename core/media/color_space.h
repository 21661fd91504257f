// The codes that name a raw picture layout on the pipes and in the rings.
// Frames are stored without gaps: rows top to bottom, each row exactly as wide
// as the picture needs, planes one after another.
#pragma once

#include <cstdint>

enum ColorSpace : int32_t {
    kColorI420 = 0,   // planar Y, U, V; chroma at half width and half height
    kColorYV12 = 1,   // as I420 with V before U
    kColorI422 = 2,   // planar; chroma at half width, full height
    kColorI444 = 3,   // planar; all planes full size
    kColorYUY2 = 4,   // packed 4:2:2, bytes Y0 U Y1 V
    kColorRGB24 = 5,  // packed, bytes R G B
    kColorBGR24 = 6,  // packed, bytes B G R
    kColorRGB32 = 7,  // 32-bit word A R G B (in memory B G R A)
    kColorBGR32 = 8,  // 32-bit word A B G R (in memory R G B A)
    kColorRaw = 10,   // raw input of undescribed layout, sized like I420
};

// Bytes every frame buffer has beyond its frame size, for the converters
// that write into it: libswscale's vector code writes up to 56 bytes past
// the last row when a row is not a whole number of its blocks.
constexpr int32_t kFramePadding = 64;

// Bytes of one frame. The product width x height is 32-bit; 4:2:0 and any
// unknown code drop the fraction of (w x h x 3) / 2.
int32_t GetFrameSize(int32_t width, int32_t height, int32_t colorSpace);
// The largest size within width x height that whole chroma samples of the
// layout cover, for encoders that refuse anything else: 4:2:0 (and any
// unknown code, sized like it) takes even widths and heights, 4:2:2 even
// widths, the others any size. A picture is cut to it at its right and
// bottom edges, never scaled.
void FitToChromaSamples(int32_t colorSpace, int32_t* width, int32_t* height);
// "I420", "YV12", "I422", "I444", "YUY2", "RGB", "BGR24", "RGB32", "BGR32" in
// upper case; the lower-case forms ("rgb24" for code 5) go on command lines.
// The empty string for any other code.
const char* GetColorspaceName(int32_t colorSpace, bool upperCase);
