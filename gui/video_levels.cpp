/*
 * Converts between the level numbers in the preferences and what the level boxes show: H.264
 * through text scaled by ten, MPEG-2 through one table searched both ways.
 */
#include "gui/video_levels.h"

#include "kzcommon/value_utils.h"

#include <cmath>
#include <iterator>

namespace {

// The index is the list item, so the order must follow kIntelMpeg2LevelItems after "auto".
constexpr int kMpeg2Codes[] = {0, 10, 8, 4, 6};

}  // namespace

std::string H264LevelText(int level) { return FormatFixed(level / 10.0, 1); }

int H264LevelOfText(const std::string& text) {
    // Read in double precision and rounded: 4.1 times ten is 40.999... as a float.
    return static_cast<int>(std::lround(ParseLeadingDouble(text) * 10.0));
}

int IntelMpeg2LevelCode(int item) {
    return item >= 0 && item < static_cast<int>(std::size(kMpeg2Codes)) ? kMpeg2Codes[item] : -1;
}

int IntelMpeg2LevelItem(int code) {
    for (int item = 0; item < static_cast<int>(std::size(kMpeg2Codes)); ++item)
        if (kMpeg2Codes[item] == code) return item;
    return -1;
}
