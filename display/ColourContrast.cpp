/*
 * Measures text contrast with the chart's contrast function on Rgb colours. ReadableOn keeps the
 * text colour when it is readable enough; otherwise it scales all three channels down in 5% steps
 * until the contrast is met, falling back to black.
 */
#include "display/ColourContrast.h"

#include "canvas/ChartContrast.h"

#include <cmath>

namespace {

Rgb Scaled(Rgb c, double factor)
{
    const auto scale = [factor](std::uint8_t v) {
        // lround rounds halves away from zero: 200 at 95% gives 190, and 15 at 5% gives 1.
        return static_cast<std::uint8_t>(std::lround(v * factor));
    };
    return {scale(c.r), scale(c.g), scale(c.b)};
}

} // namespace

double ContrastRatio(Rgb a, Rgb b)
{
    return ChartContrast(ChartRgb(a.r, a.g, a.b), ChartRgb(b.r, b.g, b.b));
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
