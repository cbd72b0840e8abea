#pragma once

#include "study/Study.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

// The study's overlay chart: one curve per logger, or the band across the
// loggers with their mean, on one time axis, with the study's limits as
// lines. Painted with QPainter in the print look (white paper) for the
// report and the Study view alike: with dozens of curves the table beside it
// carries their colours, and both must match. GUI thread only (fonts).

enum class StudyChartMode
{
    Overlay,
    Envelope
};

enum class StudyAlign
{
    Clock,    // the wall-clock time
    RunStart, // time since each logger's first sample in the period
};

struct StudyChartOptions
{
    StudyChartMode mode = StudyChartMode::Overlay;
    StudyAlign align = StudyAlign::Clock;
    bool print = true; // paper's thin lines; false: the screen's, a little heavier
    // The part of the time axis shown, in axis seconds (see AxisTime); empty
    // for all of it.
    std::optional<std::pair<double, double>> window;
    int fontPoints = 8;
};

// Distinct colours for many loggers: a qualitative set first, then hues
// spread around the circle. On paper the second and third rounds of ten are
// dashed and dotted (StudyPenStyle) so neighbours stay apart even when the
// hues come close; the screen draws every curve solid.
QColor StudyColour(int logger);
Qt::PenStyle StudyPenStyle(int logger);

// A logger's time on the chart's axis: the clock time, or seconds since its
// first sample in the period.
double AxisTime(const Study& study, int logger, std::int64_t t, StudyAlign align);
// The whole axis: [first, last] axis seconds over every logger.
std::pair<double, double> AxisSpan(const Study& study, StudyAlign align);

// Where the plot sits in `area` and what its edges stand for.
struct StudyChartFrame
{
    QRectF plot;
    double x0 = 0; // axis seconds at the plot's left and right edges
    double x1 = 1;
    double y0 = 0; // values at the plot's bottom and top edges
    double y1 = 1;
    double yStep = 0.2; // between the value grid's lines
    int yDecimals = 1;  // of the value labels

    double XOf(double t) const { return plot.left() + (t - x0) / (x1 - x0) * plot.width(); }
    double YOf(double v) const { return plot.bottom() - (v - y0) / (y1 - y0) * plot.height(); }
    double TimeAt(double x) const { return x0 + (x - plot.left()) / plot.width() * (x1 - x0); }
};

// The chart's layout in `area` (axis labels outside the plot); `envelope`
// may be null in overlay mode.
StudyChartFrame StudyChartFrameOf(const QRectF& area, const Study& study,
                                  const StudyChartOptions& options, const StudyEnvelope* envelope);

// Paints axes, grid, curves (or band and mean) and limit lines into `area`.
// `envelope` must be the study's envelope for the options' alignment in
// envelope mode; it is not used otherwise. Curves are thinned to one
// min/max pair per pixel column, so 50 loggers of 32,512 samples draw in
// a few milliseconds.
void PaintStudyChart(QPainter& painter, const QRectF& area, const Study& study,
                     const StudyChartOptions& options, const StudyEnvelope* envelope);

// The text of an axis time: the clock time "12-15 14:03", or the elapsed
// "2 d 03:10" / "03:10:00".
QString AxisTimeText(double t, StudyAlign align, double span);
