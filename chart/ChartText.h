#pragma once

#include <string>
#include <string_view>

// Drops trailing zero digits after a decimal point, then a bare point:
// "12.50" -> "12.5", "3.000" -> "3"; a text without a point is kept.
std::string TrimZeros(std::string_view text);

// Scale label of a value: fixed-point with the given decimals, or "%g" for 0.
std::string FormatScaleValue(double value, int decimals);

// Decimals a scale with this step needs so that neighbouring labels differ and
// each reads its grid line's value: the step's own decimals when it is round
// (0.25 -> 2, 20 -> 0), else one digit past its first significant one
// (0.00185 -> 4). 0 for a step that is not positive; at most 6.
int StepDecimals(double step);

// Float-to-pixel conversion: truncation toward zero, saturated so that huge
// or non-finite values cannot overflow.
inline int TruncToPixel(double value)
{
    constexpr double limit = 1.0e9;
    if (!(value == value)) {
        return 0;
    }
    if (value > limit) {
        return static_cast<int>(limit);
    }
    if (value < -limit) {
        return -static_cast<int>(limit);
    }
    return static_cast<int>(value);
}
