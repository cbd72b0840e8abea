/*
 * Computes chart windows for zoom, pan and selection as plain values. WindowOf and XLimitsOf read
 * the current window and its bounds off the model, and the other functions derive new windows or
 * value ranges from them without touching the model or the view. Left edges pass through
 * ClampLeft, and spans are held between minSpan and maxSpan. New grid steps come from NiceStep:
 * about six steps across an x window, or about as many lines as the old value range had.
 */
#include "chart/TrendWindow.h"

#include <algorithm>
#include <cmath>

namespace {

ChartRange RangeOf(float minimum, float maximum, float step)
{
    return ChartRange{minimum, maximum, step};
}

// The step for `height` that keeps about as many grid lines as `range` has.
float StepLike(const ChartRange& range, double height)
{
    const double oldHeight = static_cast<double>(range.maximum) - range.minimum;
    // The old range's line count; a step of zero or below counts as ten lines.
    double lines = range.step > 0.0f ? oldHeight / range.step : 10.0;
    // A count below one, NaN or infinity also falls back to ten.
    if (!(lines >= 1.0) || !std::isfinite(lines)) {
        lines = 10.0;
    }
    // At most twenty lines: range 0..100 with step 10 has ten lines, so a new height of 37 gets
    // NiceStep(3.7) = 5.
    return static_cast<float>(NiceStep(height / std::min(std::round(lines), 20.0)));
}

} // namespace

ChartWindow WindowOf(const TrendModel& model, double left)
{
    ChartWindow window;
    window.left = left;
    window.span = model.XAxis().span;
    window.xGridStep = model.XAxis().gridStep;
    for (int c = 0; c < ChartMaxChannels; ++c) {
        const ChartChannel& channel = model.Channel(c);
        window.channels[static_cast<std::size_t>(c)] =
            RangeOf(channel.yMin, channel.yMax, channel.yGridStep);
    }
    const ChartYScale& shared = model.DefaultScale();
    window.shared = RangeOf(shared.minimum, shared.maximum, shared.step);
    return window;
}

ChartXLimits XLimitsOf(const TrendModel& model)
{
    ChartXLimits limits;
    limits.minimum = model.XAxis().minimum;
    limits.maximum = model.XAxis().maximum;
    // Kept above zero, so a range of zero width still gives a positive span.
    limits.maxSpan = std::max(limits.maximum - limits.minimum, 1e-9);
    const int points = model.DataSize();
    double spacing = 1.0;
    if (!model.XAxis().indexAxis && points > 1) {
        const auto first = static_cast<double>(model.SampleX(0, false));
        const auto last = static_cast<double>(model.SampleX(points - 1, false));
        // The average x gap between samples: x from 0 to 990 over 100 samples gives 10, and so a
        // minimum span of 100. An index axis keeps gap 1, which gives a minimum span of 10.
        spacing = std::abs(last - first) / (points - 1);
    }
    limits.minSpan = std::min(spacing * ChartMinZoomSamples, limits.maxSpan);
    return limits;
}

double ClampLeft(double left, double span, const ChartXLimits& limits)
{
    // min is applied before max, so a span wider than the range puts the edge at minimum. With
    // range 0..1000 and span 200, left 900 gives 800 and left -5 gives 0.
    return std::max(limits.minimum, std::min(left, limits.maximum - span));
}

ChartWindow ZoomWindowX(const ChartWindow& window, double anchor, double factor,
                        const ChartXLimits& limits, bool indexAxis)
{
    ChartWindow zoomed = window;
    // A window the owner made wider than the range comes back inside it first.
    const double span =
        std::clamp(window.span * factor, limits.minSpan, std::max(limits.maxSpan, limits.minSpan));
    // The upper bound is raised to at least minSpan, so std::clamp always gets ordered bounds.
    const double scale = span / window.span;
    // The anchor keeps its fraction of the window: left 100, span 200, anchor 150 and factor 1.25
    // give span 250, scale 1.25 and left 150 - 50 * 1.25 = 87.5, before clamping.
    zoomed.left = ClampLeft(anchor - (anchor - window.left) * scale, span, limits);
    zoomed.span = span;
    zoomed.xGridStep = XGridStepFor(span, indexAxis);
    return zoomed;
}

ChartWindow PanWindowX(const ChartWindow& window, double dx, const ChartXLimits& limits)
{
    ChartWindow panned = window;
    panned.left = ClampLeft(window.left + dx, window.span, limits);
    return panned;
}

ChartWindow WindowOverX(const ChartWindow& window, double from, double to,
                        const ChartXLimits& limits, bool indexAxis)
{
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    // The bounds are ordered the same way as in ZoomWindowX.
    const double span =
        std::clamp(high - low, limits.minSpan, std::max(limits.maxSpan, limits.minSpan));
    ChartWindow over = window;
    over.span = span;
    // The window is centred on the selection: 300..310 with minSpan 100 gives span 100 and left
    // 305 - 50 = 255, before clamping.
    over.left = ClampLeft((low + high) / 2 - span / 2, span, limits);
    over.xGridStep = XGridStepFor(span, indexAxis);
    return over;
}

ChartRange ZoomRange(const ChartRange& range, float anchor, float factor)
{
    const double a = anchor;
    // The anchor keeps its place: 0..100 about 50 with factor 0.5 gives 25..75.
    const double minimum = a - (a - range.minimum) * factor;
    const double maximum = a + (range.maximum - a) * factor;
    // A factor of zero or below, or a non-finite result, leaves the range as it was.
    if (!(maximum > minimum) || !std::isfinite(minimum) || !std::isfinite(maximum)) {
        return range;
    }
    return RangeOf(static_cast<float>(minimum), static_cast<float>(maximum),
                   StepLike(range, maximum - minimum));
}

ChartRange PanRange(const ChartRange& range, float dv)
{
    // Shifts both ends by dv without clamping and keeps the grid step.
    ChartRange panned = range;
    panned.minimum = range.minimum + dv;
    panned.maximum = range.maximum + dv;
    return panned;
}

ChartRange RangeOver(const ChartRange& range, float from, float to)
{
    const float low = std::min(from, to);
    const float high = std::max(from, to);
    // Equal ends, or NaN, leave the range unchanged.
    if (!(high > low)) {
        return range;
    }
    return RangeOf(low, high, StepLike(range, static_cast<double>(high) - low));
}

double NiceStep(double rough)
{
    if (!(rough > 0.0) || !std::isfinite(rough)) {
        return 1.0;
    }
    // The power of ten at or below rough: for 3.7 it is 1, and the loop then returns 5.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        // The tolerance lets a rough value within a relative 1e-9 of a step take that step:
        // 2.0000000001 gives 2, not 5.
        if (m * power >= rough * (1.0 - 1e-9)) {
            return m * power;
        }
    }
    return 10.0 * power;
}

float XGridStepFor(double span, bool indexAxis)
{
    // About six grid steps across: span 200 gives NiceStep(33.3) = 50. On an index axis the step
    // never goes below 1.
    const double step = NiceStep(span / 6.0);
    return static_cast<float>(indexAxis ? std::max(step, 1.0) : step);
}
