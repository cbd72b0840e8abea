#pragma once

#include "canvas/ChartTypes.h"

#include <algorithm>
#include <cmath>

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
inline double ChartLuminance(ChartColor c)
{
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(ChartRed(c)) + 0.7152 * linear(ChartGreen(c)) +
           0.0722 * linear(ChartBlue(c));
}

// Contrast of two colours by their relative luminance: 1 for equal colours up
// to 21 for black against white.
inline double ChartContrast(ChartColor a, ChartColor b)
{
    const double la = ChartLuminance(a);
    const double lb = ChartLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
