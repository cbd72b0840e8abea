#include "chart/ChartText.h"

#include "model/TextFormat.h"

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
    return TrimZeros(decimals > 0 ? FormatFixed(value, decimals) : FormatGeneral(value));
}
