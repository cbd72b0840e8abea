#pragma once

#include "analysis/RunStats.h"
#include "canvas/ChartTypes.h"
#include "chart/TrendBands.h"
#include "display/DisplayChannels.h"

#include <QByteArray>
#include <array>
#include <string>
#include <vector>

class QFont;
class QPainter;
class QRectF;
class RecordBrowser;
class TrendChart;

// The chart of a report or a saved chart image: the Data View's trend of the
// browser's fill, drawn by TrendChart through QtCanvas like the screen chart.

// One shaded band per excursion of every limit in `stats`, in the limit's
// colour, on the chart channel of the statistics' channel (the screen's bands).
TrendBands BandsOf(const RunStats& stats);

// A pane's scale: whole grid steps from min to max.
struct PaneScale
{
    double min = 0;
    double max = 1;
    double step = 0.2;
    int decimals = 1; // of the scale's labels
};
// The scale of about `divisions` steps of 1, 2, 2.5 or 5 times a power of ten
// that holds [lo, hi] (the chart's float bounds included).
PaneScale PaneScaleFor(double lo, double hi, int divisions);

// Fills `chart` (no host needed) with the browser's current fill in the print
// look: white paper, print colours, no read-out, ISO times; each channel
// whose box is checked on a scale holding every value it plots and every
// limit of `stats` (which are also the limit lines drawn), with the
// excursion bands of `stats` as light tints, axis titles with units, sized
// width x height chart pixels. Stacked gives every channel its own pane.
// The screen's chart keeps its own look: this is for paper and images.
// Returns the height used: taller than asked where a pane needs room for its
// rotated title.
int FillChart(TrendChart& chart, const RecordBrowser& browser, const RunStats& stats,
              const std::array<bool, kDisplayChannels>& boxes, bool stacked, int width, int height);

// Sizes a filled chart to width x height, grown as FillChart grows it; returns the height.
int SizeChart(TrendChart& chart, int width, int height);

// The filled chart drawn once as an SVG document of its own size in chart
// pixels: vector lines and text that replay at any scale on a page or an
// image. GUI thread only (fonts).
QByteArray ChartSvg(TrendChart& chart);
// Replays ChartSvg's document into `target` of the painter's coordinates.
void DrawChartSvg(QPainter& painter, const QByteArray& svg, const QRectF& target);

// What the legend under a chart lists: every visible channel with its unit,
// every limit line shown, and the band when any band is drawn.
struct LegendEntry
{
    enum class Kind
    {
        Curve,
        Limit,
        Band
    };
    Kind kind = Kind::Curve;
    std::string text;
    ChartColor color = 0;
    ChartPenStyle style = ChartPenStyle::Solid;
};
std::vector<LegendEntry> ChartLegend(const TrendChart& chart, const RunStats& stats);

// Paints the entries in `font` in equal columns across `area`'s width, as
// many rows as they need (texts wider than a column wrap; nothing overlaps
// or is cut); returns the height used, whatever `area`'s height. A null painter only measures
// (needs a QGuiApplication for the font metrics).
qreal PaintLegend(QPainter* painter, const QFont& font, const QRectF& area,
                  const std::vector<LegendEntry>& entries);
