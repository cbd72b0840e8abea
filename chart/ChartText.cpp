#include "chart/ChartText.h"

#include "model/TextFormat.h"

#include <algorithm>
#include <cmath>

std::string TrimZeros(std::string_view text)
{
    std::string out(text);
    if (out.find('.') == std::string::npos) {
        return out;
    }
    while (!out.empty() && out.back() == '0') {
        out.pop_back();
    }
    if (!out.empty() && out.back() == '.') {
        out.pop_back();
    }
    return out;
}

std::string FormatScaleValue(double value, int decimals)
{
    std::string text =
        TrimZeros(decimals > 0 ? FormatFixed(value, decimals) : FormatGeneral(value));
    // A grid value summed step by step lands a hair off zero.
    return text == "-0" ? std::string("0") : text;
}

int StepDecimals(double step)
{
    constexpr int MaxDecimals = 6;
    if (!(step > 0.0) || !std::isfinite(step)) {
        return 0;
    }
    // Steps come in as floats: a relative error of 1e-4 still counts as round.
    auto round = [](double scaled) {
        return std::fabs(scaled - std::round(scaled)) <= 1.0e-4 * scaled;
    };
    int first = 0;
    while (first < MaxDecimals && step * std::pow(10.0, first) < 1.0 - 1.0e-6) {
        ++first;
    }
    if (round(step * std::pow(10.0, first))) {
        return first;
    }
    return std::min(first + 1, MaxDecimals);
}
