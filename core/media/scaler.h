// Converts raw frames between ColorSpace layouts and sizes with libswscale.
// Set the source and the target (either order), Init, then Convert any
// number of frames; a change of geometry needs Free and a new set-up. One
// thread uses a scaler at a time.
#pragma once

#include <cstdint>
#include <memory>

struct SwsContext;

class Scaler {
public:
    Scaler() = default;
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;
    ~Scaler() { Free(); }

    // Geometry, layout, row strides and frame size of a packed frame.
    void SetSource(int width, int height, int32_t colorSpace);
    void SetTarget(int width, int height, int32_t colorSpace);
    // The same with the row strides given, to read or write a part of a larger picture.
    void SetSourceStrides(int width, int height, int32_t colorSpace, const int strides[3]);
    void SetTargetStrides(int width, int height, int32_t colorSpace, const int strides[3]);

    // Makes the libswscale context; flags are libswscale's algorithm flags, 0
    // for the choice of AlgorithmFlags. False when libswscale refuses the
    // geometry, and for odd sizes of subsampled layouts (width of 4:2:0,
    // 4:2:2 and YUY2, height of 4:2:0), which the frame sizes do not hold.
    bool Init(int flags, int algorithmPreference = 0);
    // Converts one source frame into target, or into the scaler's own buffer
    // when target is null; the frame converted into, or null on failure. A
    // target needs kFramePadding bytes beyond its frame size.
    uint8_t* Convert(const uint8_t* source, uint8_t* target = nullptr);
    // Frees the context and the own buffer.
    void Free();

    // The algorithm of a "videofilter.scale.algorithm" value: 1 to 11 pick
    // FAST_BILINEAR, BILINEAR, BICUBIC, X, POINT, AREA, BICUBLIN, GAUSS, SINC,
    // LANCZOS, SPLINE; anything else BICUBIC up to 1920 pixels of source width
    // and FAST_BILINEAR above.
    static int AlgorithmFlags(int preference, int sourceWidth);

    int32_t SourceFrameSize() const { return source_.frameSize; }
    int32_t TargetFrameSize() const { return target_.frameSize; }

private:
    struct Layout {
        int width = 0;
        int height = 0;
        int32_t colorSpace = 0;
        int pixelFormat = 0;  // libswscale's
        int strides[3] = {};
        int32_t frameSize = 0;
    };
    static Layout MakeLayout(int width, int height, int32_t colorSpace);
    static bool FitsLayout(const Layout& layout);
    // Where the planes of a frame of this layout lie, in libswscale's Y, U, V order.
    static void FindPlanes(const Layout& layout, uint8_t* frame, uint8_t* planes[3]);

    Layout source_;
    Layout target_;
    std::unique_ptr<uint8_t[]> buffer_;
    SwsContext* context_ = nullptr;
};
