/*
 * Wraps one libswscale context together with a description of the frames on both sides of it. The
 * setters only record a layout; Init checks both layouts and builds the context, and Convert works
 * out the plane addresses of each frame and runs the context on them. Convert reads the recorded
 * layouts anew each time, so after a setter call Init has to run again before the next frame. The
 * output goes to the caller's memory or to a buffer that the scaler keeps until Free.
 */
#include "core/media/scaler.h"

#include "core/media/color_space.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <new>
#include <utility>

namespace {
constexpr int kWidestBicubicSource = 1920;
}

// Strides are in bytes per row: a 4:2:0 frame 1920 wide gets 1920, 960, 960, and an RGB24 one gets
// 5760 and two zeros.
Scaler::Layout Scaler::MakeLayout(int width, int height, int32_t colorSpace) {
    Layout layout;
    layout.width = width;
    layout.height = height;
    layout.colorSpace = colorSpace;
    layout.frameSize = GetFrameSize(width, height, colorSpace);
    auto set = [&layout](AVPixelFormat format, int s0, int s1, int s2) {
        layout.pixelFormat = format;
        layout.strides[0] = s0;
        layout.strides[1] = s1;
        layout.strides[2] = s2;
    };
    switch (colorSpace) {
    case kColorI422: set(AV_PIX_FMT_YUV422P, width, width / 2, width / 2); break;
    case kColorI444: set(AV_PIX_FMT_YUV444P, width, width, width); break;
    case kColorYUY2: set(AV_PIX_FMT_YUYV422, 2 * width, 0, 0); break;
    case kColorRGB24: set(AV_PIX_FMT_RGB24, 3 * width, 0, 0); break;
    case kColorBGR24: set(AV_PIX_FMT_BGR24, 3 * width, 0, 0); break;
    case kColorRGB32: set(AV_PIX_FMT_RGB32, 4 * width, 0, 0); break;
    case kColorBGR32: set(AV_PIX_FMT_BGR32, 4 * width, 0, 0); break;
    // YV12 lands here too, like any code not named above; FindPlanes deals with its chroma order.
    default: set(AV_PIX_FMT_YUV420P, width, width / 2, width / 2); break;
    }
    return layout;
}

bool Scaler::FitsLayout(const Layout& layout) {
    if (layout.width <= 0 || layout.height <= 0) return false;
    // Our planes hold width / 2 chroma samples a row (and height / 2 rows for
    // 4:2:0) where libswscale writes the rounded-up count: odd sizes would
    // overrun the frame.
    bool oddWidth = layout.width % 2 != 0, oddHeight = layout.height % 2 != 0;
    // A 4:2:0 picture 5 pixels wide has 2 chroma samples in our row where libswscale writes 3.
    // 4:2:2 shares chroma only along a row, so its height may be odd.
    switch (layout.pixelFormat) {
    case AV_PIX_FMT_YUV420P: return !oddWidth && !oddHeight;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUYV422: return !oddWidth;
    default: return true;
    }
}

void Scaler::FindPlanes(const Layout& layout, uint8_t* frame, uint8_t* planes[3]) {
    planes[0] = frame;
    planes[1] = planes[2] = nullptr;
    size_t h = static_cast<size_t>(layout.height);
    switch (layout.pixelFormat) {
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUV444P:
        // These two layouts have as many chroma rows as luma rows, so the height is not halved.
        planes[1] = planes[0] + h * static_cast<size_t>(layout.strides[0]);
        planes[2] = planes[1] + h * static_cast<size_t>(layout.strides[1]);
        break;
    case AV_PIX_FMT_YUV420P:
        planes[1] = planes[0] + h * static_cast<size_t>(layout.strides[0]);
        // Half as many chroma rows: at 1920 x 1080 the second plane starts at 2073600 and the
        // third 518400 bytes later, at 2592000.
        planes[2] = planes[1] + h * static_cast<size_t>(layout.strides[1]) / 2;
        if (layout.colorSpace == kColorYV12) std::swap(planes[1], planes[2]);  // V lies before U
        break;
    default: break;  // packed: one plane
    }
}

void Scaler::SetSource(int width, int height, int32_t colorSpace) { source_ = MakeLayout(width, height, colorSpace); }

void Scaler::SetTarget(int width, int height, int32_t colorSpace) { target_ = MakeLayout(width, height, colorSpace); }

void Scaler::SetSourceStrides(int width, int height, int32_t colorSpace, const int strides[3]) {
    // MakeLayout fills in the packed strides, so the given ones have to be stored after it.
    source_ = MakeLayout(width, height, colorSpace);
    for (int i = 0; i < 3; ++i) source_.strides[i] = strides[i];
}

void Scaler::SetTargetStrides(int width, int height, int32_t colorSpace, const int strides[3]) {
    target_ = MakeLayout(width, height, colorSpace);
    for (int i = 0; i < 3; ++i) target_.strides[i] = strides[i];
}

int Scaler::AlgorithmFlags(int preference, int sourceWidth) {
    // Value n becomes bit n - 1, which matches libswscale's flags: 3 gives 4, SWS_BICUBIC, and 10
    // gives 512, SWS_LANCZOS.
    if (preference >= 1 && preference <= 11) return 1 << (preference - 1);
    return sourceWidth <= kWidestBicubicSource ? SWS_BICUBIC : SWS_FAST_BILINEAR;
}

bool Scaler::Init(int flags, int algorithmPreference) {
    Free();  // a context or buffer of an earlier geometry must not outlive it
    // After a refusal the context stays null, so Convert answers null until an Init succeeds.
    if (!FitsLayout(source_) || !FitsLayout(target_)) return false;
    if (flags == 0) flags = AlgorithmFlags(algorithmPreference, source_.width);
    // FFmpeg 5.1's libswscale picks its processor paths itself and has no processor flags.
    context_ = sws_getContext(source_.width, source_.height, static_cast<AVPixelFormat>(source_.pixelFormat),
                              target_.width, target_.height, static_cast<AVPixelFormat>(target_.pixelFormat), flags,
                              nullptr, nullptr, nullptr);
    return context_ != nullptr;
}

uint8_t* Scaler::Convert(const uint8_t* source, uint8_t* target) {
    if (!context_ || !source) return nullptr;
    if (!target) {
        // Made when first needed and then reused: a later call without a target overwrites the
        // frame returned before, and the pointer is good only until Free or the next Init. With
        // nothrow, running out of memory becomes a null answer.
        if (!buffer_) buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(target_.frameSize) + kFramePadding]);
        target = buffer_.get();
        if (!target) return nullptr;
    }
    uint8_t* sourcePlanes[3];
    uint8_t* targetPlanes[3];
    // The cast only suits the parameter type of FindPlanes; libswscale just reads through the
    // source planes.
    FindPlanes(source_, const_cast<uint8_t*>(source), sourcePlanes);
    FindPlanes(target_, target, targetPlanes);
    int rows = sws_scale(context_, sourcePlanes, source_.strides, 0, source_.height, targetPlanes, target_.strides);
    return rows > 0 ? target : nullptr;
}

void Scaler::Free() {
    sws_freeContext(context_);
    // Cleared so that a second Free, from Init or the destructor, does not free the context twice;
    // sws_freeContext accepts null.
    context_ = nullptr;
    buffer_.reset();
}
