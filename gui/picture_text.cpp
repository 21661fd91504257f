/*
 * Reads typed picture values strictly and does the whole-number arithmetic that goes with them.
 * The public parsers collect their results in locals and write to the caller only after the last
 * check, so a refused text leaves the caller's values untouched. DeriveHeight and CutCropToSource
 * work on numbers already read.
 */
#include "gui/picture_text.h"

#include "kzcommon/value_utils.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace {

bool StartsWithDigit(std::string_view text) {
    // The cast matters because std::isdigit is undefined for negative char values. Asking for a
    // digit first also refuses signs, leading blanks, ".5", "inf" and "nan".
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front()));
}

// A whole number (a leading '-' allowed) that fits in int32.
bool ReadInt32(std::string_view text, int32_t& value) {
    long long parsed = 0;
    if (!ParseWholeInt(text, parsed) || parsed < std::numeric_limits<int32_t>::min() ||
        parsed > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// Zero passes here in spite of the name, so ParseAspectText tests its divisor and its ratio again.
bool ReadPositive(std::string_view text, double& value) {
    return StartsWithDigit(text) && ParseWholeDouble(text, value) && std::isfinite(value);
}

}  // namespace

bool ParseFrameRateText(std::string_view text, int32_t& numerator, int32_t& denominator) {
    // A fraction is kept as typed and not reduced: "30000/1001" gives exactly 30000 and 1001.
    if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
        int32_t n = 0, d = 0;
        if (!ReadInt32(text.substr(0, slash), n) || !ReadInt32(text.substr(slash + 1), d) || n <= 0 || d <= 0)
            return false;
        numerator = n;
        denominator = d;
        return true;
    }
    if (!StartsWithDigit(text)) return false;
    const double rate = ParseLeadingDouble(text);
    int n = 0, d = 0;
    // Written as !(rate > 0) so that a NaN is refused as well as zero.
    if (!(rate > 0) || GetFraction(rate, n, d) != 0 || n <= 0 || d <= 0) return false;
    numerator = n;
    denominator = d;
    return true;
}

bool ParsePictureSizeText(std::string_view text, int32_t& width, int32_t& height) {
    if (!StartsWithDigit(text)) return false;
    size_t separator = std::string_view::npos;
    for (char mark : {'x', 'X', ':'})
        if ((separator = text.find(mark)) != std::string_view::npos) break;
    if (separator == std::string_view::npos) return false;
    int32_t w = 0, h = 0;
    if (!ReadInt32(text.substr(0, separator), w) || w <= 0) return false;
    // "720x" leaves h at 0, but a typed zero as in "720x0" is refused.
    const std::string_view rest = text.substr(separator + 1);
    if (!rest.empty() && (!ReadInt32(rest, h) || h <= 0)) return false;
    width = w;
    height = h;
    return true;
}

int32_t DeriveHeight(int32_t width, int64_t aspectWidth, int64_t aspectHeight) {
    if (width <= 0 || aspectWidth <= 0 || aspectHeight <= 0) return 0;
    // The product is taken in 64 bits, since a width times a term can pass int32. Width 853 at
    // 16:9 gives 479, rounded down to 472.
    const int64_t height = static_cast<int64_t>(width) * aspectHeight / aspectWidth;
    if (height < 8 || height > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(height / 8 * 8);
}

bool ParseAspectText(std::string_view text, double& value) {
    size_t separator = text.find('/');
    if (separator == std::string_view::npos) separator = text.find(':');
    double ratio = 0;
    if (separator == std::string_view::npos) {
        if (!ReadPositive(text, ratio)) return false;
    } else {
        double a = 0, b = 0;
        if (!ReadPositive(text.substr(0, separator), a) || !ReadPositive(text.substr(separator + 1), b) || b == 0)
            return false;
        ratio = a / b;
    }
    if (!(ratio > 0)) return false;
    value = ratio;
    return true;
}

bool ParseCropText(std::string_view text, int32_t crop[4]) {
    int32_t values[4] = {};
    for (int n = 0; n < 4; ++n) {
        const size_t colon = text.find(':');
        // A colon must follow each of the first three numbers and none the fourth, so both "1:2:3"
        // and "1:2:3:4:5" fail.
        if ((colon == std::string_view::npos) != (n == 3)) return false;
        if (!ReadInt32(text.substr(0, colon), values[n])) return false;
        if (n < 3) text.remove_prefix(colon + 1);
    }
    if (values[2] < 0 || values[3] < 0) return false;
    for (int n = 0; n < 4; ++n) crop[n] = values[n];
    return true;
}

void CutCropToSource(int32_t crop[4], int32_t sourceWidth, int32_t sourceHeight) {
    // With a source 1920 wide, left 100 and width 1900 are cut to width 1820. Comparing with the
    // difference avoids a left + width sum that could overflow.
    if (sourceWidth > 0 && crop[0] >= 0 && crop[0] < sourceWidth && crop[2] > sourceWidth - crop[0])
        crop[2] = sourceWidth - crop[0];
    if (sourceHeight > 0 && crop[1] >= 0 && crop[1] < sourceHeight && crop[3] > sourceHeight - crop[1])
        crop[3] = sourceHeight - crop[1];
}
