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
// colour, on the chart channel of the statistics' channel.
TrendBands BandsOf(const RunStats& stats);

// Fills `chart` (no host needed) with the browser's current fill as the Data
// View shows it, the channels whose box is checked, the excursion bands of
// `stats`, axis titles with units, and size width x height chart pixels.
// Stacked gives every channel its own pane and titled scale.
void FillChart(TrendChart& chart, const RecordBrowser& browser, const RunStats& stats,
               const std::array<bool, kDisplayChannels>& boxes, bool stacked, int width,
               int height);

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

// Paints the entries left to right in `font`, wrapping into rows inside
// `area`; returns the height used. A null painter only measures (needs a
// QGuiApplication for the font metrics).
qreal PaintLegend(QPainter* painter, const QFont& font, const QRectF& area,
                  const std::vector<LegendEntry>& entries);
