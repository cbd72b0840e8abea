/*
 * Draws the study chart: the curves of several loggers, or a min/max/mean envelope, over a shared
 * time axis with value and time grids and the low and high limit lines. StudyChartFrameOf fixes
 * the frame. Window picks the time window, ValueRange the values it must hold, and PaneScaleFor
 * rounds those to a grid, after which the label width sets the plot rectangle. PaintStudyChart
 * then draws the grids, frame, data and limits inside that rectangle. Curves go to DrawCurve and
 * the envelope to DrawEnvelope. Each thins its points to one small group per pixel column. Axis
 * times come from AxisTime, which either keeps clock time or measures each logger from its own
 * first sample.
 */
#include "report/StudyChart.h"

#include "model/TextFormat.h"
#include "model/TimeText.h"
#include "qtcommon/QtText.h"
#include "report/ReportChart.h"
#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const QColor kGrid(215, 215, 215);

// Indexes [first, end) of a logger's samples whose axis times lie in [x0, x1].
std::pair<std::size_t, std::size_t> SamplesIn(const Study& study, int logger, double x0, double x1,
                                              StudyAlign align)
{
    // Expects the logger's times to be in ascending order, since both searches rely on it.
    const std::vector<std::int64_t>& times = study.series[static_cast<std::size_t>(logger)].times;
    // Axis times ascend with the sample times under either alignment.
    const double shift = AxisTime(study, logger, 0, align);
    const auto first = std::lower_bound(times.begin(), times.end(), x0 - shift,
                                        [](std::int64_t t, double x) { return t < x; });
    // Searched from `first` onwards, so the end never precedes it; both edges are inclusive.
    const auto end = std::upper_bound(first, times.end(), x1 - shift,
                                      [](double x, std::int64_t t) { return x < t; });
    return {static_cast<std::size_t>(first - times.begin()),
            static_cast<std::size_t>(end - times.begin())};
}

// The visible window of the axis, never empty.
std::pair<double, double> Window(const Study& study, const StudyChartOptions& options)
{
    // Without an explicit window the chart spans every logger's samples.
    auto [x0, x1] = options.window ? *options.window : AxisSpan(study, options.align);
    // An empty or invalid span, such as a single sample at 1000, widens to [970, 1030] so the
    // scales never divide by zero.
    if (!(x1 > x0)) {
        x0 -= 30;
        x1 += 30;
    }
    return {x0, x1};
}

// The values the chart must hold in the window: every plotted value and every limit.
std::pair<double, double> ValueRange(const Study& study, const StudyChartOptions& options,
                                     const StudyEnvelope* envelope, double x0, double x1)
{
    // Non-finite values are ignored; lo stays infinite when nothing finite was seen.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    auto take = [&lo, &hi](double v) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    // In envelope mode only the envelope points inside the window count, using their min and max.
    if (options.mode == StudyChartMode::Envelope && envelope != nullptr) {
        for (std::size_t i = 0; i < envelope->times.size(); ++i) {
            const auto t = static_cast<double>(envelope->times[i]);
            if (t >= x0 && t <= x1) {
                take(envelope->min[i]);
                take(envelope->max[i]);
            }
        }
    } else if (!options.window) {
        // The whole period: the loggers' own extremes say it.
        for (const LoggerFigures& f : study.loggers) {
            take(f.min.value_or(kNaN));
            take(f.max.value_or(kNaN));
        }
    } else {
        // With an explicit window, each logger's samples inside it are scanned one by one.
        for (std::size_t l = 0; l < study.series.size(); ++l) {
            const auto [first, end] = SamplesIn(study, static_cast<int>(l), x0, x1, options.align);
            for (std::size_t i = first; i < end; ++i) {
                take(study.series[l].values[i]);
            }
        }
    }
    // The limits are included so their lines are always inside the plot.
    if (study.low) {
        take(*study.low);
    }
    if (study.high) {
        take(*study.high);
    }
    // Nothing finite to hold, so a unit range is returned for the scale to work with.
    if (!std::isfinite(lo)) {
        return {0, 1};
    }
    return {lo, hi};
}

// A round step of the time axis that gives about `divisions` ticks.
double TimeStep(double span, int divisions)
{
    static constexpr std::array<double, 19> kSteps = {1,     2,     5,     10,    15,    30,   60,
                                                      120,   300,   600,   900,   1800,  3600, 7200,
                                                      10800, 21600, 43200, 86400, 604800};
    // Example: an hour (3600) in 6 divisions wants 600, which is in the list; 30 days in 5 wants
    // 518400, so a week is used.
    const double want = span / std::max(1, divisions);
    for (const double step : kSteps) {
        if (step >= want) {
            return step;
        }
    }
    // Past a week, a whole number of days: 100 days in 5 divisions gives exactly 20 days.
    return std::ceil(want / 86400) * 86400;
}

QFont StudyFont(const StudyChartOptions& options)
{
    return report_layout::ReportFont(options.fontPoints);
}

// One curve thinned to the pixel columns it crosses: per column its first,
// lowest, highest and last point in time order, which keeps every peak.
void DrawCurve(QPainter& painter, const StudyChartFrame& frame, const Study& study, int logger,
               StudyAlign align)
{
    const LoggerSeries& s = study.series[static_cast<std::size_t>(logger)];
    QPolygonF line;
    // Draws what has been collected, as a single point when it is one, and clears it; called at
    // gaps and at the end so a non-finite value breaks the line.
    auto flush = [&painter, &line] {
        if (line.size() == 1) {
            painter.drawPoint(line.front());
        } else if (line.size() > 1) {
            painter.drawPolyline(line);
        }
        line.clear();
    };
    // Starts at a column no real x can reach, so the first sample always opens a new column.
    long column = std::numeric_limits<long>::min();
    double firstY = kNaN;
    double lowY = kNaN;
    double highY = kNaN;
    double lastY = kNaN;
    std::size_t lowAt = 0; // sample indexes of the column's extremes
    std::size_t highAt = 0;
    // Points that repeat the last one (a column of one value) are left out:
    // fewer points stroke much faster.
    auto add = [&line](double x, double y) {
        if (line.isEmpty() || line.back() != QPointF(x, y)) {
            line << QPointF(x, y);
        }
    };
    // Emits one column's points. The lowest and highest go in the order they were sampled, so the
    // line passes through them in time order. firstY set to NaN marks the column empty.
    auto emitColumn = [&]() {
        if (std::isnan(firstY)) {
            return;
        }
        const auto x = static_cast<double>(column) + 0.5;
        add(x, firstY);
        // Example: the low sampled at index 40 and the high at 42 gives first, low, high, last.
        add(x, lowAt <= highAt ? lowY : highY);
        add(x, lowAt <= highAt ? highY : lowY);
        add(x, lastY);
        firstY = kNaN;
    };
    // The window's samples and one beyond each edge, so the line reaches them.
    auto [from, end] = SamplesIn(study, logger, frame.x0, frame.x1, align);
    // Reaching one sample past each edge, within the series, the clip rectangle then trims the
    // overhang.
    from = from > 0 ? from - 1 : 0;
    end = std::min(end + 1, s.times.size());
    const double shift = AxisTime(study, logger, 0, align);
    // This loop sees every sample of every logger on each redraw: the scales
    // are worked out once, and the column without a call to floor (x is
    // finite and far inside a long's range).
    const double xScale = frame.plot.width() / (frame.x1 - frame.x0);
    const double yScale = frame.plot.height() / (frame.y1 - frame.y0);
    for (std::size_t i = from; i < end; ++i) {
        const double t = static_cast<double>(s.times[i]) + shift;
        const double v = s.values[i];
        if (!std::isfinite(v)) {
            emitColumn();
            flush();
            continue;
        }
        const double x = frame.plot.left() + (t - frame.x0) * xScale;
        const double y = frame.plot.bottom() - (v - frame.y0) * yScale;
        // A cast truncates toward zero; stepping down when that went above x gives the floor: x =
        // −2.3 casts to −2 and steps to −3.
        auto c = static_cast<long>(x);
        c -= static_cast<double>(c) > x ? 1 : 0;
        if (c != column) {
            emitColumn();
            column = c;
        }
        // The column's first sample seeds all four extremes.
        if (std::isnan(firstY)) {
            firstY = lowY = highY = lastY = y;
            lowAt = highAt = i;
            continue;
        }
        // Screen y grows downwards: the lowest value has the largest y.
        if (y > lowY) {
            lowY = y;
            lowAt = i;
        }
        if (y < highY) {
            highY = y;
            highAt = i;
        }
        lastY = y;
    }
    emitColumn();
    flush();
}

void DrawEnvelope(QPainter& painter, const StudyChartFrame& frame, const StudyEnvelope& e)
{
    // Thinned as the curves are: per pixel column the band's extremes and the last mean.
    QPolygonF upper;
    QPolygonF lower;
    QPolygonF mean;
    long column = std::numeric_limits<long>::min();
    for (std::size_t i = 0; i < e.times.size(); ++i) {
        // Envelope times are already axis times; points outside the window are skipped, with no
        // edge point added.
        const auto t = static_cast<double>(e.times[i]);
        if (t < frame.x0 || t > frame.x1) {
            continue;
        }
        const double x = frame.XOf(t);
        const auto c = static_cast<long>(std::floor(x));
        // The first point in a new column seeds all three lines; the isEmpty test covers a first
        // column that equals the starting value.
        if (c != column || upper.isEmpty()) {
            column = c;
            upper << QPointF(x, frame.YOf(e.max[i]));
            lower << QPointF(x, frame.YOf(e.min[i]));
            mean << QPointF(x, frame.YOf(e.mean[i]));
            continue;
        }
        // Within a column the upper line keeps the smallest y (the highest max) and the lower the
        // largest y (the lowest min); the mean keeps the column's last value.
        upper.back().setY(std::min(upper.back().y(), frame.YOf(e.max[i])));
        lower.back().setY(std::max(lower.back().y(), frame.YOf(e.min[i])));
        mean.back().setY(frame.YOf(e.mean[i]));
    }
    if (upper.isEmpty()) {
        return;
    }
    // The upper line forward then the lower line backwards make one closed outline for the band.
    QPolygonF band = upper;
    for (auto it = lower.crbegin(); it != lower.crend(); ++it) {
        band << *it;
    }
    const QColor fill(120, 160, 220, 110);
    painter.setPen(QPen(fill.darker(130), 0.5));
    painter.setBrush(fill);
    painter.drawPolygon(band);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(20, 40, 120), 1.2));
    painter.drawPolyline(mean);
}

} // namespace

QColor StudyColour(int logger)
{
    static constexpr std::array<QRgb, 10> kSet = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd,
                                                  0x8c564b, 0xe377c2, 0x17becf, 0xbcbd22, 0x7f7f7f};
    QColor c;
    // The first ten loggers take fixed colours; later ones take computed hues.
    if (logger < static_cast<int>(kSet.size())) {
        c = QColor::fromRgb(kSet[static_cast<std::size_t>(logger)]);
    } else {
        // Golden-angle hues keep any two later loggers well apart.
        const int hue = static_cast<int>(std::fmod(logger * 137.508, 360.0));
        c = QColor::fromHsv(hue, 200, 190 - (logger % 3) * 35);
    }
    return c;
}

Qt::PenStyle StudyPenStyle(int logger)
{
    static constexpr std::array<Qt::PenStyle, 3> kStyles = {Qt::SolidLine, Qt::DashLine,
                                                            Qt::DotLine};
    // Ten loggers per style: 0–9 solid, 10–19 dashed, 20–29 dotted, then solid again from 30.
    return kStyles[static_cast<std::size_t>((logger / 10) % 3)];
}

double AxisTime(const Study& study, int logger, std::int64_t t, StudyAlign align)
{
    if (align == StudyAlign::Clock) {
        return static_cast<double>(t);
    }
    const LoggerSeries& s = study.series[static_cast<std::size_t>(logger)];
    // Aligned time counts from the logger's first sample, so every logger starts at 0; an empty
    // series keeps its times unchanged.
    return static_cast<double>(t - (s.times.empty() ? 0 : s.times.front()));
}

std::pair<double, double> AxisSpan(const Study& study, StudyAlign align)
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (std::size_t l = 0; l < study.series.size(); ++l) {
        const LoggerSeries& s = study.series[l];
        if (!s.times.empty()) {
            lo = std::min(lo, AxisTime(study, static_cast<int>(l), s.times.front(), align));
            hi = std::max(hi, AxisTime(study, static_cast<int>(l), s.times.back(), align));
        }
    }
    // No samples at all gives a unit span so callers always get a usable window.
    return std::isfinite(lo) ? std::pair{lo, hi} : std::pair{0.0, 1.0};
}

QString AxisTimeText(double t, StudyAlign align, double span)
{
    const auto seconds = static_cast<std::int64_t>(std::llround(t));
    if (align == StudyAlign::Clock) {
        // Spans of more than two days add the month and day and drop the seconds.
        return ToQString(FormatLocalTime(seconds, span > 2 * 86400 ? "%m-%d %H:%M" : "%H:%M:%S"));
    }
    // Relative times show whole days and hours:minutes: 93784 seconds gives 1 day and 7384
    // seconds, "1 d 02:03".
    const std::int64_t days = seconds / 86400;
    const std::int64_t rest = seconds % 86400;
    const std::string clock = FormatPrintf("%02d:%02d", static_cast<int>(rest / 3600),
                                           static_cast<int>(rest % 3600 / 60));
    return ToQString(days > 0 ? FormatPrintf("%d d %s", static_cast<int>(days), clock.c_str())
                              : clock);
}

StudyChartFrame StudyChartFrameOf(const QRectF& area, const Study& study,
                                  const StudyChartOptions& options, const StudyEnvelope* envelope)
{
    StudyChartFrame f;
    std::tie(f.x0, f.x1) = Window(study, options);
    const auto [lo, hi] = ValueRange(study, options, envelope, f.x0, f.x1);
    // Rounded to about six grid steps; the frame takes the rounded ends, so the data lies inside
    // them.
    const PaneScale scale = PaneScaleFor(lo, hi, 6);
    f.y0 = scale.min;
    f.y1 = scale.max;
    f.yStep = scale.step;
    f.yDecimals = std::max(scale.decimals, 0);
    const QFontMetricsF metrics(StudyFont(options));
    // The end of larger magnitude gives the longest label, such as −20 against 10. It is formatted
    // with at least the study's decimals, and one digit is added as slack.
    const QString widest = ToQString(FormatFixed(std::abs(f.y0) > std::abs(f.y1) ? f.y0 : f.y1,
                                                 std::max(scale.decimals, study.decimals)));
    const qreal left = metrics.horizontalAdvance(widest + QStringLiteral("0")) + 10;
    const qreal bottom = metrics.height() * 1.6;
    // Top and right margins leave room for half-overhanging labels; the bottom holds the time
    // labels.
    f.plot = QRectF(area.left() + left, area.top() + metrics.height() * 0.8,
                    area.width() - left - metrics.height(),
                    area.height() - bottom - metrics.height() * 0.8);
    return f;
}

void PaintStudyChart(QPainter& painter, const QRectF& area, const Study& study,
                     const StudyChartOptions& options, const StudyEnvelope* envelope)
{
    const StudyChartFrame f = StudyChartFrameOf(area, study, options, envelope);
    // A plot under 10 units either way draws nothing, not even the white background.
    if (f.plot.width() < 10 || f.plot.height() < 10) {
        return;
    }
    painter.save();
    painter.fillRect(area, Qt::white);
    const QFont font = StudyFont(options);
    painter.setFont(font);
    const QFontMetricsF metrics(font);

    // Value grid and labels.
    for (double v = f.y0; v <= f.y1 + f.yStep * 0.01; v += f.yStep) {
        const double y = f.YOf(v);
        painter.setPen(QPen(kGrid, 0.5));
        painter.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), y - metrics.height() / 2,
                                f.plot.left() - area.left() - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, ToQString(FormatFixed(v, f.yDecimals)));
    }
    // Time grid and labels.
    const double span = f.x1 - f.x0;
    const qreal labelWidth =
        metrics.horizontalAdvance(AxisTimeText(f.x0, options.align, span)) + 16;
    // As many ticks as labels fit side by side, at least two, rounded up to a round step by
    // TimeStep.
    const double step = TimeStep(span, std::max(2, static_cast<int>(f.plot.width() / labelWidth)));
    // Clock ticks fall on round local times, not round seconds since 1970.
    const double origin =
        options.align == StudyAlign::Clock
            ? static_cast<double>(LocalToUtc(CivilTime{})) - static_cast<double>(CivilToSeconds({}))
            : 0;
    // The first tick is the first multiple of the step, measured from the origin, at or after the
    // window's start.
    for (double t = std::ceil((f.x0 - origin) / step) * step + origin; t <= f.x1; t += step) {
        const double x = f.XOf(t);
        painter.setPen(QPen(kGrid, 0.5));
        painter.drawLine(QPointF(x, f.plot.top()), QPointF(x, f.plot.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(
            QRectF(x - labelWidth / 2, f.plot.bottom() + 2, labelWidth, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, AxisTimeText(t, options.align, span));
    }
    painter.setPen(QPen(Qt::black, 0.8));
    painter.drawRect(f.plot);

    // The clip is one unit larger than the plot so lines on the frame are not cut in half.
    painter.setClipRect(f.plot.adjusted(-1, -1, 1, 1));
    // On screen, dozens of dashed curves of thousands of points stroke in
    // seconds with antialiasing and in milliseconds without; paper keeps it.
    painter.setRenderHint(QPainter::Antialiasing, options.print);
    if (options.mode == StudyChartMode::Envelope && envelope != nullptr) {
        DrawEnvelope(painter, f, *envelope);
    } else {
        for (int l = 0; l < static_cast<int>(study.series.size()); ++l) {
            QPen pen(StudyColour(l), options.print ? 0.8 : 1.0);
            // Qt strokes a dashed polyline of thousands of points many times
            // slower than a solid one: the screen tells its curves apart by
            // colour and the read-out, paper by dashes as well.
            pen.setStyle(options.print ? StudyPenStyle(l) : Qt::SolidLine);
            painter.setPen(pen);
            DrawCurve(painter, f, study, l, options.align);
        }
    }
    // Each limit that is set is drawn as a dashed line across the plot, low in blue and high in
    // red, on top of the data.
    for (const auto& [limit, colour] :
         {std::pair{study.low, QColor(0, 60, 200)}, std::pair{study.high, QColor(210, 0, 0)}}) {
        if (limit) {
            QPen pen(colour, 1.0);
            pen.setStyle(Qt::DashLine);
            painter.setPen(pen);
            const double y = f.YOf(*limit);
            painter.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
        }
    }
    // Restores the caller's pen, font, clip and render hints saved above.
    painter.restore();
}
