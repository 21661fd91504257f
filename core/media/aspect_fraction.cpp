/*
 * Works out pixel and display aspects as doubles and, where asked, as fractions; a null output
 * pointer is skipped.
 */
#include "core/media/aspect_fraction.h"

#include "kzcommon/value_utils.h"

namespace {

constexpr int kLargestTerm = 9999;

void StoreFraction(double value, int32_t* numerator, int32_t* denominator) {
    const uint64_t q = d2q(value, kLargestTerm);
    if (numerator) *numerator = d2qNum(q);
    if (denominator) *denominator = d2qDen(q);
}

}  // namespace

double GetAspectFraction(const AspectInfo& info, int32_t* numerator, int32_t* denominator) {
    // The double is returned unrounded, only the fraction is limited: 720 x 576 shown at 16:9
    // gives 1.7778 / 720 * 576 = 1.4222, or 64/45.
    const double pixel = info.width ? info.displayAspect / info.width * info.height : 1.0;
    if (pixel != 0.0) StoreFraction(pixel, numerator, denominator);
    return pixel;
}

double GetAspectRatio(const AspectInfo& info, int32_t* numerator, int32_t* denominator) {
    if (info.displayAspect != 0.0) StoreFraction(info.displayAspect, numerator, denominator);
    return info.displayAspect;
}
