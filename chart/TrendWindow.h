#pragma once

#include "chart/TrendModel.h"

#include <array>

// One vertical scale as the view shows it: the values mapped onto a pane and
// the distance between its grid lines.
struct ChartRange
{
    float minimum = 0.0f;
    float maximum = 1.0f;
    float step = 1.0f;
    friend bool operator==(const ChartRange&, const ChartRange&) = default;
};

// What of the data the chart shows: the x window (its left edge and width in
// x units, with the grid step that suits it) and every channel's value range,
// the shared scale's included. A zoom or pan step goes from one window to the
// next, and the history keeps windows.
struct ChartWindow
{
    double left = 0.0;
    double span = 1.0;
    float xGridStep = 1.0f;
    std::array<ChartRange, ChartMaxChannels> channels{};
    ChartRange shared;
    friend bool operator==(const ChartWindow&, const ChartWindow&) = default;
};

// Where the x window may go: its left edge stays within [minimum, maximum -
// span] (at minimum when the span is wider than the range), and a zoom keeps
// the span between minSpan and maxSpan.
struct ChartXLimits
{
    double minimum = 0.0;
    double maximum = 0.0;
    double minSpan = 1.0;
    double maxSpan = 1.0;
};

// One wheel notch, one + or - key.
inline constexpr double ChartZoomStep = 1.25;
// A zoom never shows fewer samples than this across the plot.
inline constexpr int ChartMinZoomSamples = 10;

// Reads the window off the model; `left` is the view's scroll position.
ChartWindow WindowOf(const TrendModel& model, double left);

// Limits for the model's data: the x range, at least ChartMinZoomSamples
// samples wide (their average spacing on a time axis), at most the range.
ChartXLimits XLimitsOf(const TrendModel& model);

double ClampLeft(double left, double span, const ChartXLimits& limits);

// The x window `factor` times as wide (below 1: narrower), with `anchor`
// (an x value) as far across it as before, clamped to the limits. The span
// is held within minSpan..maxSpan; an anchor outside the window changes
// nothing about that.
ChartWindow ZoomWindowX(const ChartWindow& window, double anchor, double factor,
                        const ChartXLimits& limits, bool indexAxis);
// The x window moved by dx units, clamped.
ChartWindow PanWindowX(const ChartWindow& window, double dx, const ChartXLimits& limits);
// The x window over [from, to] (either order), widened about its middle to
// minSpan and clamped.
ChartWindow WindowOverX(const ChartWindow& window, double from, double to,
                        const ChartXLimits& limits, bool indexAxis);

// A value range `factor` times as tall about `anchor`, which keeps its place;
// its grid keeps about as many lines as before.
ChartRange ZoomRange(const ChartRange& range, float anchor, float factor);
ChartRange PanRange(const ChartRange& range, float dv);
// The range over [from, to] (either order), with a grid of as many lines as before.
ChartRange RangeOver(const ChartRange& range, float from, float to);

// A grid step of 1, 2 or 5 times a power of ten, the first at least `rough`.
double NiceStep(double rough);
// The x grid step for a span: about six steps across; whole samples on an index axis.
float XGridStepFor(double span, bool indexAxis);
