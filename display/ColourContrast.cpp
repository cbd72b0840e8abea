#include "display/ColourContrast.h"

#include <cmath>

namespace {

double Linear(std::uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb c)
{
    return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

Rgb Scaled(Rgb c, double factor)
{
    const auto scale = [factor](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::lround(v * factor));
    };
    return {scale(c.r), scale(c.g), scale(c.b)};
}

} // namespace

double ContrastRatio(Rgb a, Rgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb ReadableOn(Rgb text, Rgb background, double minimum)
{
    if (ContrastRatio(text, background) >= minimum) {
        return text;
    }
    // Darkening only: every background the program draws text on is light.
    for (int percent = 95; percent > 0; percent -= 5) {
        const Rgb darker = Scaled(text, percent / 100.0);
        if (ContrastRatio(darker, background) >= minimum) {
            return darker;
        }
    }
    return {0, 0, 0};
}
