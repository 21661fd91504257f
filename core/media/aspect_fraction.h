// Pixel and display aspects as fractions the tools take.
#pragma once

#include <cstdint>

struct AspectInfo {
    int32_t width = 0;
    int32_t height = 0;
    double displayAspect = 0.0;  // width ÷ height as shown
};

// The pixel aspect for the display aspect (1.0 for a zero width); the outputs
// take its fraction (terms of at most 9999) unless the aspect is 0.
double GetAspectFraction(const AspectInfo& info, int32_t* numerator, int32_t* denominator);
// The display aspect; the outputs, when given, take its fraction unless it is 0.
double GetAspectRatio(const AspectInfo& info, int32_t* numerator, int32_t* denominator);
