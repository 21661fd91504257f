// "overall.ui.param": the main window's place, size and opacity as up to
// five comma-separated decimal numbers: width, height, x, y, opacity.
#pragma once

#include <string_view>

struct UiParam {
    int width = -1;   // -1 keeps the current size
    int height = -1;
    bool hasPosition = false;  // x and y were both given
    int x = 0, y = 0;
    int opacity = -1;  // 1 to 254 makes the window translucent; -1 none given
};

// A text that is not two to five whole numbers in range (sizes up to 32767,
// places within +-32767, opacity 0 to 255) gives the defaults; the height
// defaults to 400 in the simple mode.
UiParam ParseUiParam(std::string_view text, int uiMode);
