/*
 * Converts a synthetic picture with Scaler and compares the result with the formula that drew it,
 * so no reference images are stored. MakeFrame paints the pattern in a given layout, PixelOf reads
 * a pixel back as RGB, and LargestError reports the worst channel difference away from the edges.
 * Painting and reading share the same offset helpers, so the fixture is first measured without a
 * scaler. The converting tests set source and target, then call Init, and only then Convert. The
 * others pin down plane order, strides, the reach of writes, the choice of algorithm, refused
 * sizes and the life of the scaler's own buffer.
 */
#include "core/media/scaler.h"

#include "core/media/color_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

// The test picture: four solid bars above, a grey ramp below. Colours change
// only on even positions, so chroma subsampling loses nothing.
Rgb PatternAt(int x, int y, int width, int height) {
    // Positions are taken relative to the size, so the same function gives the expected picture
    // after scaling. At width 64 each bar is 16 pixels wide, and x = 40 gives 40 * 4 / 64 = 2, the
    // blue bar.
    static const Rgb kBars[4] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 220, 40}};
    if (y < height / 2) return kBars[x * 4 / width];
    // Sampling at the pixel's centre keeps the ramp in place when the width changes. At width 64
    // it runs from 17 at x = 0 to 205 at x = 63.
    int v = int(std::lround(16 + 190.0 * (x + 0.5) / width));
    return {v, v, v};
}

// Pixels at least margin away from colour edges and borders, where filters blur.
bool AwayFromEdges(int x, int y, int width, int height, int margin) {
    // Top and bottom rows are kept, because the picture does not change vertically there; only the
    // line between bars and ramp needs a distance in that direction.
    if (x < margin || x >= width - margin || std::abs(y - height / 2) < margin) return false;
    if (y >= height / 2) return true;
    // The ramp has no inner edges, so this concerns the bars alone. With width 64 and margin 5 the
    // first bar keeps x = 5 to 11.
    for (int k = 1; k < 4; ++k)
        if (std::abs(x - k * width / 4) < margin) return false;
    return true;
}
// Enlarging widens the blur of the edges.
int MarginFor(int sourceWidth, int targetWidth) { return std::max(5, 4 * targetWidth / sourceWidth + 1); }

// BT.601 with limited-range YUV, libswscale's default.
std::array<int, 3> ToYuv(const Rgb& c) {
    // The luma weights add up to 219, so white lands on 16 + 219 = 235. Each row of chroma weights
    // adds up to 0, so any grey gives exactly 128 in both planes, which the ramp checks rely on.
    double r = c[0], g = c[1], b = c[2];
    auto clip = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
    return {clip(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
            clip(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
            clip(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}
Rgb ToRgb(int y, int u, int v) {
    auto clip = [](double x) { return int(std::clamp(std::lround(x), 0L, 255L)); };
    // 1.164 is 255 / 219 rounded, undoing the limited range: luma 235 comes back as 255. Rounding
    // to 8 bits on the way there and back costs a few steps, hence the fixture's own allowance.
    double l = 1.164 * (y - 16);
    return {clip(l + 1.596 * (v - 128)), clip(l - 0.392 * (u - 128) - 0.813 * (v - 128)), clip(l + 2.017 * (u - 128))};
}

// Where a pixel's bytes lie in a packed frame of a colour space.
struct Access {
    int32_t colorSpace;
    int width, height;
    size_t Y(int x, int y) const { return size_t(y) * width + x; }
    size_t Chroma(int x, int y, int plane) const {  // plane 0 U, 1 V
        // Planes follow each other without row padding. For 64x48 luma takes 3072 bytes; a 4:2:0
        // chroma plane takes 768, so I420 has U at 3072 and V at 3840.
        size_t luma = size_t(width) * height;
        switch (colorSpace) {
        case kColorI444: return luma * (1 + plane) + size_t(y) * width + x;
        case kColorI422: return luma + size_t(plane) * luma / 2 + size_t(y) * (width / 2) + x / 2;
        default: {
            // YV12 stores V before U, so the plane index is turned round and callers can keep
            // asking for 0 as U and 1 as V.
            int memoryPlane = colorSpace == kColorYV12 ? 1 - plane : plane;
            return luma + size_t(memoryPlane) * luma / 4 + size_t(y / 2) * (width / 2) + x / 2;
        }
        }
    }
};
// Relies on the RGB constants being numbered in one unbroken run; a YUV space numbered between
// them would be taken for RGB.
bool IsRgb(int32_t cs) { return cs >= kColorRGB24 && cs <= kColorBGR32; }
// Byte offsets of R, G, B within a packed pixel, and the pixel's size.
std::array<int, 4> RgbLayout(int32_t cs) {
    switch (cs) {
    case kColorRGB24: return {0, 1, 2, 3};
    case kColorBGR24: return {2, 1, 0, 3};
    case kColorRGB32: return {2, 1, 0, 4};  // memory B G R A
    default: return {0, 1, 2, 4};            // BGR32: memory R G B A
    }
}

std::vector<uint8_t> MakeFrame(int32_t cs, int width, int height) {
    std::vector<uint8_t> frame(size_t(GetFrameSize(width, height, cs)) + kFramePadding, 0);
    Access at{cs, width, height};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb c = PatternAt(x, y, width, height);
            if (IsRgb(cs)) {
                auto l = RgbLayout(cs);
                uint8_t* p = &frame[(size_t(y) * width + x) * l[3]];
                for (int i = 0; i < 3; ++i) p[l[i]] = uint8_t(c[i]);
                if (l[3] == 4) p[3] = 255;
                continue;
            }
            auto yuv = ToYuv(c);
            if (cs == kColorYUY2) {
                // Two pixels share four bytes, Y0 U Y1 V, so the address is rounded down to the
                // pair. For x = 5 in the first row the pair starts at byte 8 and the luma goes to
                // byte 10.
                uint8_t* p = &frame[(size_t(y) * width + x / 2 * 2) * 2];
                p[x % 2 ? 2 : 0] = uint8_t(yuv[0]);
                p[1] = uint8_t(yuv[1]);
                p[3] = uint8_t(yuv[2]);
                continue;
            }
            frame[at.Y(x, y)] = uint8_t(yuv[0]);
            // In subsampled layouts several pixels write the same chroma byte and the last one
            // wins. That is harmless only while they share a colour, so the bar width and the half
            // height must stay even.
            frame[at.Chroma(x, y, 0)] = uint8_t(yuv[1]);
            frame[at.Chroma(x, y, 1)] = uint8_t(yuv[2]);
        }
    return frame;
}

// The inverse of MakeFrame: YUV pixels go through ToRgb, so every layout is judged on the same RGB
// scale. Subsampled chroma is taken as stored, without interpolation.
Rgb PixelOf(const uint8_t* frame, int32_t cs, int width, int height, int x, int y) {
    if (IsRgb(cs)) {
        auto l = RgbLayout(cs);
        const uint8_t* p = &frame[(size_t(y) * width + x) * l[3]];
        return {p[l[0]], p[l[1]], p[l[2]]};
    }
    if (cs == kColorYUY2) {
        const uint8_t* p = &frame[(size_t(y) * width + x / 2 * 2) * 2];
        return ToRgb(p[x % 2 ? 2 : 0], p[1], p[3]);
    }
    Access at{cs, width, height};
    return ToRgb(frame[at.Y(x, y)], frame[at.Chroma(x, y, 0)], frame[at.Chroma(x, y, 1)]);
}

// The largest difference of a channel from the pattern, away from edges.
int LargestError(const uint8_t* frame, int32_t cs, int width, int height, int margin = 5) {
    // The result is also 0 when no pixel passes the edge test, so the margin must leave something
    // of the picture to compare.
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!AwayFromEdges(x, y, width, height, margin)) continue;
            Rgb got = PixelOf(frame, cs, width, height, x, y), want = PatternAt(x, y, width, height);
            for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
        }
    return worst;
}

const int32_t kAllSpaces[] = {kColorI420, kColorYV12, kColorI422, kColorI444, kColorYUY2,
                              kColorRGB24, kColorBGR24, kColorRGB32, kColorBGR32};
// Twice the 3 allowed to the fixture alone, as Convert adds its own rounding and filtering.
constexpr int kTolerance = 6;

TEST(Scaler, EveryColourSpacePairKeepsThePicture) {
    const int w = 64, h = 48;
    for (int32_t from : kAllSpaces) {
        // Checked before any scaler runs, so a later failure points at the conversion and not at
        // the painting or reading helpers.
        ASSERT_LE(LargestError(MakeFrame(from, w, h).data(), from, w, h), 3) << "the fixture itself, " << from;
        for (int32_t to : kAllSpaces) {
            Scaler scaler;
            scaler.SetSource(w, h, from);
            scaler.SetTarget(w, h, to);
            ASSERT_TRUE(scaler.Init(0)) << from << "->" << to;
            std::vector<uint8_t> source = MakeFrame(from, w, h);
            std::vector<uint8_t> target(size_t(scaler.TargetFrameSize()) + kFramePadding, 0);
            // Given a target buffer, Convert must write there and return that same pointer.
            ASSERT_EQ(target.data(), scaler.Convert(source.data(), target.data())) << from << "->" << to;
            EXPECT_LE(LargestError(target.data(), to, w, h), kTolerance)
                << GetColorspaceName(from, true) << " -> " << GetColorspaceName(to, true);
        }
    }
}

TEST(Scaler, ResizingKeepsThePictureInEveryLayout) {
    const int w = 128, h = 96;
    struct Size {
        int w, h;
    } targets[] = {{256, 192}, {64, 48}, {192, 96}};
    for (int32_t cs : kAllSpaces)
        for (Size t : targets) {
            Scaler scaler;
            scaler.SetSource(w, h, cs);
            scaler.SetTarget(t.w, t.h, cs);
            ASSERT_TRUE(scaler.Init(0));
            std::vector<uint8_t> source = MakeFrame(cs, w, h);
            // Without a target the picture lies in the scaler's own buffer, so it has to be
            // examined while this scaler still lives.
            const uint8_t* out = scaler.Convert(source.data());
            ASSERT_NE(nullptr, out);
            EXPECT_EQ(GetFrameSize(t.w, t.h, cs), scaler.TargetFrameSize());
            // From 128 to 256 the margin is 4 * 256 / 128 + 1 = 9, to 192 it is 7, and to 64 the
            // minimum of 5 applies.
            EXPECT_LE(LargestError(out, cs, t.w, t.h, MarginFor(w, t.w)), kTolerance)
                << GetColorspaceName(cs, true) << " to " << t.w << "x" << t.h;
        }
}

TEST(Scaler, I444KeepsFullChromaAtAnotherSize) {
    Scaler scaler;
    scaler.SetSource(64, 48, kColorI444);
    scaler.SetTarget(32, 24, kColorI444);
    ASSERT_TRUE(scaler.Init(0));
    EXPECT_EQ(3 * 32 * 24, scaler.TargetFrameSize());
    std::vector<uint8_t> source = MakeFrame(kColorI444, 64, 48);
    const uint8_t* out = scaler.Convert(source.data());
    ASSERT_NE(nullptr, out);
    // Mid-bar of the blue bar, in each full-sized chroma plane.
    Access at{kColorI444, 32, 24};
    // x = 40 of 64 corresponds to x = 20 of 32, in the middle of the blue bar, which covers 16 to
    // 23 there. Its chroma is far from 128, so an unfilled or misplaced plane shows.
    auto blue = ToYuv(PatternAt(40, 0, 64, 48));
    EXPECT_NEAR(blue[1], out[at.Chroma(20, 5, 0)], 2);
    EXPECT_NEAR(blue[2], out[at.Chroma(20, 5, 1)], 2);
    EXPECT_NEAR(128, out[at.Chroma(20, 20, 1)], 2) << "the grey ramp in the last rows of the V plane";
    // The offset is 2 * 768 + 23 * 32 + 31 = 2303, the end of the 2304 bytes checked above.
    EXPECT_NEAR(128, out[at.Chroma(31, 23, 1)], 2) << "the plane's last byte";
}

TEST(Scaler, I420ToYV12ExchangesTheChromaPlanes) {
    const int w = 64, h = 48, luma = w * h, chroma = luma / 4;
    std::vector<uint8_t> source = MakeFrame(kColorI420, w, h);
    Scaler scaler;
    scaler.SetSource(w, h, kColorI420);
    scaler.SetTarget(w, h, kColorYV12);
    ASSERT_TRUE(scaler.Init(0));
    const uint8_t* out = scaler.Convert(source.data());
    ASSERT_NE(nullptr, out);
    // Size and sampling stay the same, so the planes must be moved unchanged and are compared
    // exactly, without a tolerance.
    EXPECT_EQ(0, std::memcmp(out, source.data(), luma));
    EXPECT_EQ(0, std::memcmp(out + luma, source.data() + luma + chroma, chroma)) << "V comes first";
    EXPECT_EQ(0, std::memcmp(out + luma + chroma, source.data() + luma, chroma));
}

TEST(Scaler, StridesComposeTwoPartsSideBySide) {
    // The stride is in bytes and spans both parts: 2 * 64 * 3 = 384. Each part fills only the
    // first or second 192 bytes of a row.
    const int w = 128, h = 96, partW = 64, partH = 48, stride = 2 * partW * 3;
    std::vector<uint8_t> source = MakeFrame(kColorI420, w, h);
    std::vector<uint8_t> picture(size_t(stride) * partH + kFramePadding, 0);
    // A packed format has a single plane, so only the first stride counts.
    const int strides[3] = {stride, 0, 0};
    Scaler scaler;
    scaler.SetSource(w, h, kColorI420);
    scaler.SetTargetStrides(partW, partH, kColorRGB24, strides);
    ASSERT_TRUE(scaler.Init(0));
    ASSERT_NE(nullptr, scaler.Convert(source.data(), picture.data()));
    // Both parts are checked only after this second call, so damage it did to the left part would
    // be found.
    ASSERT_NE(nullptr, scaler.Convert(source.data(), picture.data() + partW * 3));
    for (int part = 0; part < 2; ++part) {
        int worst = 0;
        for (int y = 0; y < partH; ++y)
            for (int x = 0; x < partW; ++x) {
                if (!AwayFromEdges(x, y, partW, partH, 5)) continue;
                const uint8_t* p = &picture[size_t(y) * stride + (part * partW + x) * 3];
                Rgb want = PatternAt(x, y, partW, partH);
                for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(p[i] - want[i]));
            }
        EXPECT_LE(worst, kTolerance) << "part " << part;
    }
}

TEST(Scaler, WritesStayWithinTheFramePadding) {
    // libswscale is not instrumented, so AddressSanitizer cannot see its
    // writes: these conversions write past the frame's last byte (widths that
    // are not whole vector blocks), and must stop within kFramePadding.
    struct Case {
        int w, h;
        int32_t from, to;
        int tw, th;
    } cases[] = {
        {2, 2, kColorI420, kColorRGB32, 2, 2},        {2, 2, kColorI420, kColorI420, 6, 4},
        {426, 240, kColorI420, kColorRGB32, 426, 240}, {426, 240, kColorI422, kColorBGR24, 426, 240},
        {854, 480, kColorI422, kColorYUY2, 854, 480}, {98, 50, kColorI422, kColorYUY2, 98, 50},
        {2, 4, kColorI422, kColorYUY2, 2, 4},
    };
    const uint8_t kCanary = 0xA5;
    for (const Case& c : cases) {
        Scaler scaler;
        scaler.SetSource(c.w, c.h, c.from);
        scaler.SetTarget(c.tw, c.th, c.to);
        ASSERT_TRUE(scaler.Init(0));
        std::vector<uint8_t> source(size_t(scaler.SourceFrameSize()) + kFramePadding, 0x40);
        // The extra 4096 bytes catch a write beyond the padding inside our own vector, where it
        // can be seen instead of corrupting the heap.
        std::vector<uint8_t> target(size_t(scaler.TargetFrameSize()) + kFramePadding + 4096, kCanary);
        ASSERT_NE(nullptr, scaler.Convert(source.data(), target.data()));
        // Walks back over untouched bytes, leaving end one past the last changed one. A final
        // written byte that happens to equal the canary goes unnoticed.
        size_t end = target.size();
        while (end > 0 && target[end - 1] == kCanary) --end;
        EXPECT_LE(end, size_t(scaler.TargetFrameSize()) + kFramePadding)
            << c.w << "x" << c.h << " " << GetColorspaceName(c.from, true) << " -> " << GetColorspaceName(c.to, true);
    }
}

TEST(Scaler, AlgorithmByPreferenceAndWidth) {
    struct Case {
        int preference, width, flags;
    } cases[] = {{0, 1920, 4}, {0, 1921, 1}, {12, 720, 4}, {-1, 4096, 1}, {1, 720, 1},
                 {3, 720, 4},  {5, 720, 0x10}, {10, 720, 0x200}, {11, 1921, 0x400}};
    // For preference 0 the width decides: 1920 still gives 4, 1921 gives 1. The values 12 and -1
    // follow the same rule, while 11 keeps its own flag at 1921.
    for (const Case& c : cases)
        EXPECT_EQ(c.flags, Scaler::AlgorithmFlags(c.preference, c.width)) << c.preference << " " << c.width;
}

// Sizes must be positive. Layouts with halved chroma width need an even width, and 4:2:0 needs an
// even height as well, on the source side as on the target side. So 32x23 passes for I422, and
// I444 and RGB24 take odd sizes. The frame is large enough for every accepted source.
TEST(Scaler, RefusedGeometryConvertsNothing) {
    std::vector<uint8_t> frame(size_t(GetFrameSize(64, 48, kColorI444)) + kFramePadding, 0);
    struct Case {
        int sw, sh;
        int32_t sourceSpace;
        int tw, th;
        int32_t targetSpace;
        bool accepted;
    } cases[] = {
        {0, 48, kColorI420, 64, 48, kColorI420, false},   {64, 48, kColorI420, 64, -2, kColorRGB24, false},
        {63, 48, kColorI420, 64, 48, kColorRGB24, false}, {64, 47, kColorYV12, 64, 48, kColorRGB24, false},
        {64, 48, kColorRGB24, 33, 24, kColorI422, false}, {64, 48, kColorRGB24, 33, 24, kColorYUY2, false},
        {64, 48, kColorRGB24, 32, 23, kColorI422, true},  {63, 47, kColorI444, 33, 23, kColorRGB24, true},
    };
    for (const Case& c : cases) {
        Scaler scaler;
        scaler.SetSource(c.sw, c.sh, c.sourceSpace);
        scaler.SetTarget(c.tw, c.th, c.targetSpace);
        EXPECT_EQ(c.accepted, scaler.Init(0)) << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
        // After a refused Init, Convert has to answer null, so a caller that ignored the refusal
        // gets no picture.
        EXPECT_EQ(c.accepted, scaler.Convert(frame.data()) != nullptr);
    }
    Scaler unset;
    EXPECT_EQ(nullptr, unset.Convert(frame.data())) << "no context yet";
}

TEST(Scaler, OwnBufferIsMadeOnceAndFreed) {
    std::vector<uint8_t> source = MakeFrame(kColorI420, 64, 48);
    Scaler scaler;
    scaler.SetSource(64, 48, kColorI420);
    scaler.SetTarget(32, 24, kColorRGB32);
    ASSERT_TRUE(scaler.Init(Scaler::AlgorithmFlags(10, 64)));
    uint8_t* first = scaler.Convert(source.data());
    ASSERT_NE(nullptr, first);
    // The second picture overwrites the first, so a caller must use or copy a result before
    // converting again.
    EXPECT_EQ(first, scaler.Convert(source.data())) << "no allocation per frame";
    // Free gives up the buffer as well, so the pointer in first must not be read from here on;
    // Convert answers null until the scaler is set up again.
    scaler.Free();
    EXPECT_EQ(nullptr, scaler.Convert(source.data()));
}

}  // namespace
