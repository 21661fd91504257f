// A window's contents as the X server has them, read with ImageMagick's
// import, for the tests that look at what a player drew.
#pragma once

#include "tests/support/run_program.h"

#include <wx/window.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace gui_test {

struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;  // width * height * 3 bytes

    uint32_t At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return static_cast<uint32_t>(static_cast<unsigned char>(rgb[i])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(rgb[i + 1])) << 8 |
               static_cast<unsigned char>(rgb[i + 2]);
    }
};

// What import reads of an X window (a number, or "root"), optionally cut to
// "WxH+X+Y"; an empty picture when import fails.
inline Picture Screenshot(const std::string& window, const std::string& crop = "") {
    Picture picture;
    std::vector<std::string> argv{"import", "-window", window};
    if (!crop.empty()) argv.insert(argv.end(), {"-crop", crop});
    argv.insert(argv.end(), {"-depth", "8", "ppm:-"});
    ProgramResult shot = RunProgram(argv);
    int maxValue = 0, consumed = 0;
    if (shot.exitCode != 0 ||
        std::sscanf(shot.output.c_str(), "P6 %d %d %d%n", &picture.width, &picture.height, &maxValue, &consumed) != 3)
        return Picture();
    const size_t bytes = static_cast<size_t>(picture.width) * picture.height * 3;
    if (maxValue != 255 || shot.output.size() < consumed + 1 + bytes) return Picture();
    picture.rgb = shot.output.substr(consumed + 1, bytes);
    return picture;
}

inline Picture Screenshot(uint64_t xid) { return Screenshot(std::to_string(xid)); }

// What the screen shows where the window is, children and other clients' windows included.
inline Picture ScreenshotOnScreen(wxWindow* window) {
    const wxRect place = window->GetScreenRect();
    return Screenshot("root", std::to_string(place.width) + "x" + std::to_string(place.height) + "+" +
                                  std::to_string(place.x) + "+" + std::to_string(place.y));
}

// More than two byte values among the pixels: more than a plain area is drawn.
inline bool DrawsMoreThanAPlainArea(const Picture& picture) {
    const std::set<char> bytes(picture.rgb.begin(), picture.rgb.end());
    return bytes.size() > 2;
}

// The number of colours among every third pixel of every third row.
inline size_t CountColours(const Picture& picture) {
    std::set<uint32_t> colours;
    for (int y = 0; y < picture.height; y += 3)
        for (int x = 0; x < picture.width; x += 3) colours.insert(picture.At(x, y));
    return colours.size();
}

}  // namespace gui_test
