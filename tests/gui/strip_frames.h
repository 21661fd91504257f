// Frames with known colour areas for the preview and strip tests: the left
// half red, the right half blue, packed BGR24 or converted to I420.
#pragma once

#include "core/media/color_space.h"
#include "core/media/scaler.h"
#include "core/threads/job_threads.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace strip_test {

struct TestFrame {
    std::vector<uint8_t> data;
    PreviewFrameInfo info{};
};

inline TestFrame RedBlueFrame(int width, int height, int32_t colorSpace, int number = 0) {
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &bgr[(static_cast<size_t>(y) * width + x) * 3];
            const bool left = x < width / 2;
            pixel[0] = left ? 0 : 255;  // blue
            pixel[1] = 0;
            pixel[2] = left ? 255 : 0;  // red
        }
    TestFrame frame;
    if (colorSpace == kColorBGR24) {
        frame.data = std::move(bgr);
    } else {
        Scaler scaler;
        scaler.SetSource(width, height, kColorBGR24);
        scaler.SetTarget(width, height, colorSpace);
        frame.data.assign(static_cast<size_t>(GetFrameSize(width, height, colorSpace)) + kFramePadding, 0);
        if (scaler.Init(0)) scaler.Convert(bgr.data(), frame.data.data());
        frame.data.resize(static_cast<size_t>(GetFrameSize(width, height, colorSpace)));
    }
    frame.info = {number, colorSpace, width, height, static_cast<int32_t>(frame.data.size()), frame.data.data()};
    return frame;
}

// Red, green and blue of a 24-bit surface's pixel.
struct Rgb {
    int r, g, b;
};

inline bool Near(Rgb got, Rgb want, int tolerance = 40) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

}  // namespace strip_test
