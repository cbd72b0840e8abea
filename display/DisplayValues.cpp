/*
 * Turns one sample's raw channel values into the values the browser lists and draws, then formats
 * them as cells. DisplayContext::Of reads the model's mask and the run's units once, so every row
 * of a record can share it. ComputeDisplayValues places each measured quantity in its display
 * slot, derives dew point or air density for slot 2, and applies the temperature and pressure
 * units. AppendCell picks the decimals from CellDecimals and leaves non-finite values blank.
 */
#include "display/DisplayValues.h"

#include "model/ModelTable.h"
#include "model/TextFormat.h"
#include "model/Units.h"

#include <algorithm>
#include <cmath>

DisplayContext DisplayContext::Of(const TestRecord& record)
{
    DisplayContext context;
    context.deviceType = record.DeviceType;
    context.mask = ChannelMaskOf(record.DeviceType);
    context.units = UnitsOf(record.Header.Param, record.DeviceType);
    return context;
}

float DewPoint(float rh, float t)
{
    const float e = static_cast<float>(std::log10(static_cast<double>(rh)) - 2.0 +
                                       7.5 * t / (t + 237.3) + 0.66077);
    // The result is the temperature whose 7.5·T/(T+237.3) term equals log10(rh) − 2 plus the same
    // term for t, since 8.16077 − 0.66077 is 7.5. At rh 100 the log part is 0, so the dew point
    // equals t; at rh 0 the result is non-finite.
    return static_cast<float>(237.3 * (e - 0.66077) / (8.16077 - e));
}

DisplayValues ComputeDisplayValues(const DisplayContext& context, const TestSample& sample)
{
    const auto& s = sample.Value;
    const unsigned mask = context.mask;
    const bool airDensity = ModelRowOf(context.deviceType).airDensity;
    // Zero-initialised, so slots of channels the model lacks read 0.
    DisplayValues v{};
    if (mask & (1u << ChannelTemp)) {
        v[DisplayTemp] = s[ChannelTemp];
    }
    if (mask & (1u << ChannelHumi)) {
        v[DisplayHumi] = s[ChannelHumi];
        if (!airDensity) {
            // Computed in Celsius from the raw values, so the Fahrenheit step below converts it
            // together with the temperature.
            v[DisplayDewPoint] = DewPoint(s[ChannelHumi], s[ChannelTemp]);
        }
    }
    if (context.units.fahrenheit) {
        v[DisplayTemp] = CelsiusToFahrenheit(v[DisplayTemp]);
        // Converted only when slot 2 holds a dew point; air density is not a temperature.
        if (!airDensity && (mask & (1u << ChannelHumi))) {
            v[DisplayDewPoint] = CelsiusToFahrenheit(v[DisplayDewPoint]);
        }
    }
    if (mask & (1u << ChannelPress)) {
        v[DisplayPressure] = ConvertPressure(context.units.pressureCode, s[ChannelPress]);
    }
    if (mask & (1u << ChannelCo2)) {
        v[DisplayCo2] = s[ChannelCo2];
    }
    if (mask & (1u << ChannelDiffP)) {
        v[DisplayDiffP] = ConvertPressure(context.units.pressureCode, s[ChannelDiffP] * 10.0f);
    }
    if (mask & (1u << ChannelNoise)) {
        v[DisplayNoise] = s[ChannelNoise];
    }
    if (mask & (1u << ChannelFlow)) {
        v[DisplayFlow] = s[ChannelFlow];
    }
    if (airDensity) {
        // Written last, from the raw Celsius temperature and pressure, so the unit conversions
        // above never touch it.
        v[DisplayDewPoint] = AirDensity(s[ChannelPress] / 10.0f, s[ChannelTemp], s[ChannelHumi]);
    }
    return v;
}

DisplayValues ComputeDisplayValues(const TestRecord& record, int sample)
{
    // An out-of-range index gives all-zero values, not an error.
    if (sample < 0 || sample >= record.SampleCount()) {
        return {};
    }
    return ComputeDisplayValues(DisplayContext::Of(record),
                                record.Samples[static_cast<std::size_t>(sample)]);
}

std::string FormatCell(int channel, const DisplayValues& values, const DisplayContext& context)
{
    std::string out;
    AppendCell(out, channel, values, context);
    return out;
}

void AppendCell(std::string& out, int channel, const DisplayValues& values,
                const DisplayContext& context)
{
    AppendCell(out, channel, values, CellDecimals(channel, context));
}

void AppendCell(std::string& out, int channel, const DisplayValues& values, int decimals)
{
    const float v = values[static_cast<std::size_t>(channel) % values.size()];
    // A non-finite value, such as the dew point at 0% humidity, leaves the cell empty.
    if (!std::isfinite(v)) {
        return;
    }
    // CO2 is written in the general format; every other channel gets fixed decimals.
    if (channel == DisplayCo2) {
        AppendGeneral(out, v);
    } else {
        AppendFixed(out, v, decimals);
    }
}

int CellDecimals(int channel, const DisplayContext& context)
{
    // Clamped so that a stray unit setting never asks for more than nine decimals.
    const int pressureDecimals = std::clamp(context.units.pressureDecimals, 0, 9);
    switch (channel) {
    case DisplayPressure:
        return pressureDecimals;
    case DisplayCo2:
        return 0;
    case DisplayDiffP:
        // Only a model that measures differential pressure uses the pressure precision; any other
        // model gets 1 decimal.
        return HasChannel(context.deviceType, ChannelDiffP) ? pressureDecimals : 1;
    case DisplayDewPoint:
        return ModelRowOf(context.deviceType).airDensity ? 3 : 1;
    case DisplayFlow:
        return HasChannel(context.deviceType, ChannelFlow) ? 3 : 1;
    default:
        return 1;
    }
}

std::string FormatCell(int channel, const DisplayValues& values, const TestRecord& record)
{
    return FormatCell(channel, values, DisplayContext::Of(record));
}
