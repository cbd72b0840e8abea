#pragma once

#include "canvas/ChartTypes.h"

#include <span>
#include <vector>

class ChartCanvas;
class TrendView;

// A stretch of samples where a channel lay beyond one of its limits, shaded
// across the channel's pane so a reader finds the excursions at a glance.
// Indexes are into the chart's current data: [first, end).
struct TrendBand
{
    int channel = 0;
    int first = 0;
    int end = 0;
    ChartColor color = 0; // the limit's line colour; the shade is mixed from it
};

// The bands of a chart. The owner replaces them after every fill; bands that
// reach past the data drawn, or name a hidden channel, are left out.
struct TrendBands
{
    std::vector<TrendBand> bands;
};

// Every curve drawn over a band keeps at least this contrast against it.
inline constexpr double kBandCurveContrast = 3.0;

// The shade of a band: a third of the way from the background to the limit
// colour, moved toward white (first) or black, at most 85 % of the way, just
// far enough that each of `curves` keeps kBandCurveContrast against it. A single curve always does;
// where several cannot all, the shade that leaves the weakest the most. With
// no curve, the plain tint.
ChartColor BandShade(ChartColor limit, ChartColor background,
                     std::span<const ChartColor> curves = {});
// The shade a band gets in a chart as it stands: over its channel's pane
// background when stacked, with that channel's curve; else over the plot
// background, with every visible channel's curve.
ChartColor BandShadeIn(const TrendView& view, const TrendBand& band);

// Draws the bands of the visible channels, each clipped to its channel's pane
// (the plot in an overlaid chart). Called inside a drawing pass, after the
// backgrounds and before the grid and the curves; leaves the clip cleared.
void DrawTrendBands(const TrendView& view, const TrendBands& bands, ChartCanvas& canvas);
