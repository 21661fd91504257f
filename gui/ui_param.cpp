/*
 * Splits the text at its commas into whole numbers, checks how many came and then the range of
 * each, and only then fills the result. Every failure returns the defaults for the given mode, so
 * a caller never sees a half-read value.
 */
#include "gui/ui_param.h"

#include "kzcommon/value_utils.h"

namespace {

constexpr int kFields = 5;
constexpr long long kLargest = 32767;
constexpr int kSimpleModeHeight = 400;

UiParam Defaults(int uiMode) {
    UiParam param;
    if (uiMode == 0) param.height = kSimpleModeHeight;
    return param;
}

}  // namespace

UiParam ParseUiParam(std::string_view text, int uiMode) {
    long long values[kFields] = {};
    int count = 0;
    // An empty text still enters once, so that its empty field goes to the parser. A trailing
    // comma ends the loop: "800,600," gives two values.
    while (!text.empty() || count == 0) {
        if (count == kFields) return Defaults(uiMode);
        size_t comma = text.find(',');
        std::string_view field = text.substr(0, comma);
        if (!ParseWholeInt(field, values[count])) return Defaults(uiMode);
        ++count;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (count < 2) return Defaults(uiMode);
    for (int i = 0; i < count; ++i) {
        const long long v = values[i];
        const bool fits = i < 2 ? v >= -1 && v <= kLargest : i < 4 ? v >= -kLargest && v <= kLargest : v >= 0 && v <= 255;
        if (!fits) return Defaults(uiMode);
    }
    UiParam param;
    param.width = static_cast<int>(values[0]);
    param.height = static_cast<int>(values[1]);
    // A third value alone passes the checks but is dropped: "800,600,10" sets just the size.
    if (count >= 4) {
        param.hasPosition = true;
        param.x = static_cast<int>(values[2]);
        param.y = static_cast<int>(values[3]);
    }
    if (count == 5) param.opacity = static_cast<int>(values[4]);
    return param;
}
