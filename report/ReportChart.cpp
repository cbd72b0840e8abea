/*
 * Prepares a TrendChart for print and draws it and its legend. FillChart sets the chart up from
 * the browser's feed, applies print colours and the statistics' limits and bands, fixes each
 * pane's y scale through PaneScaleFor, and sizes the chart with SizeChart. ChartSvg then draws the
 * chart through a QtCanvas into SVG bytes, and DrawChartSvg renders those into any painter.
 * ChartLegend reads the filled chart's channels and limit lines, so it follows FillChart.
 * PaintLegend lays the entries out in columns, and with a null painter it only measures.
 */
#include "report/ReportChart.h"

#include "browser/ChartFeed.h"
#include "browser/RecordBrowser.h"
#include "chart/TrendChart.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "qtcommon/QtCanvas.h"
#include "qtcommon/QtText.h"
#include "report/ReportLayout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace {

constexpr ChartColor kPaper = ChartRgb(255, 255, 255);
// Curve colours that keep at least 4.5:1 against white paper and against the
// band tints below, one per display channel; the screen's bright green and
// orange vanish on paper.
constexpr std::array<ChartColor, kDisplayChannels> kPrintCurves{
    ChartRgb(170, 0, 0),  ChartRgb(0, 80, 190),  ChartRgb(0, 115, 115), ChartRgb(0, 110, 0),
    ChartRgb(140, 70, 0), ChartRgb(120, 0, 150), ChartRgb(0, 0, 120),   ChartRgb(90, 90, 90)};
// Colours of limit lines on paper: low and high.
constexpr ChartColor kPrintLow = ChartRgb(0, 60, 200);
constexpr ChartColor kPrintHigh = ChartRgb(210, 0, 0);
// Light tints behind excursions: a curve of any print colour stays readable on them.
constexpr ChartColor kLowTint = ChartRgb(222, 232, 255);
constexpr ChartColor kHighTint = ChartRgb(255, 226, 226);

ChartColor ToChart(const Rgb& c)
{
    return ChartRgb(c.r, c.g, c.b);
}

// The band colour that BandShade turns into `tint` over white paper: the
// shade lies a third of the way from the background to the band colour.
ChartColor BandColourFor(ChartColor tint)
{
    // Inverts the third-of-the-way shade: band = 255 - 3 × (255 - tint). kLowTint (222, 232, 255)
    // gives (156, 186, 255). Tints below 170 clamp to 0.
    auto away = [](int t) { return std::clamp(255 - 3 * (255 - t), 0, 255); };
    return ChartRgb(away(ChartRed(tint)), away(ChartGreen(tint)), away(ChartBlue(tint)));
}

// Any kind other than Low takes the high colour.
ChartColor PrintLimitColour(LimitKind kind)
{
    return kind == LimitKind::Low ? kPrintLow : kPrintHigh;
}

// One band per excursion span, coloured so that the shade over paper comes out as the light tint.
// BandsOf uses the limit's own colour instead.
TrendBands PrintBands(const RunStats& stats)
{
    TrendBands bands;
    for (const ChannelStats& channel : stats.channels) {
        for (const LimitStats& limit : channel.limits) {
            const ChartColor colour =
                BandColourFor(limit.kind == LimitKind::Low ? kLowTint : kHighTint);
            for (const auto& [first, end] : limit.spans) {
                bands.bands.push_back({channel.channel, first, end, colour});
            }
        }
    }
    return bands;
}

// Smallest decimal count, at most 6, at which step × 10^d lies within 1e-6 of a whole number. For
// 0.25: 0.25 and 2.5 fail, 25 passes, so 2. A step of 5 gives 0.
int DecimalsOfStep(double step)
{
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-6) {
        ++decimals;
    }
    return decimals;
}

} // namespace

PaneScale PaneScaleFor(double lo, double hi, int divisions)
{
    // Non-finite bounds give a fixed default scale.
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        return {0, 1, 0.2, 1};
    }
    if (lo > hi) {
        std::swap(lo, hi);
    }
    // A flat range is padded by 5% of its size, at least 0.5: 100..100 becomes 95..105, and 0..0
    // becomes -0.5..0.5.
    if (hi - lo < 1e-9) {
        const double pad = std::max(std::fabs(hi) * 0.05, 0.5);
        lo -= pad;
        hi += pad;
    }
    // A little air above and below, so neither a curve nor a limit line lies
    // on a pane's edge, where the separator would hide it.
    const double air = (hi - lo) * 0.03;
    lo -= air;
    hi += air;
    // The step is the smallest of 1, 2, 2.5, 5 or 10 times a power of ten that covers one
    // division. Example: 0..100 with 5 divisions gets air to -3..103, so rough is 21.2, magnitude
    // 10 and step 25. The bounds become -25..125 with 0 decimals.
    const double rough = (hi - lo) / std::max(divisions, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude * 10;
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * magnitude >= rough * (1 - 1e-9)) {
            step = m * magnitude;
            break;
        }
    }
    PaneScale scale;
    scale.step = step;
    // The ±1e-9 keeps a bound that already sits on a step multiple, up to rounding, from moving
    // out one more step.
    scale.min = std::floor(lo / step + 1e-9) * step;
    scale.max = std::ceil(hi / step - 1e-9) * step;
    // The chart keeps floats: a bound that rounds inward moves out one step.
    if (static_cast<float>(scale.min) > static_cast<float>(lo)) {
        scale.min -= step;
    }
    if (static_cast<float>(scale.max) < static_cast<float>(hi)) {
        scale.max += step;
    }
    // The scale always spans at least one step.
    if (scale.max - scale.min < step) {
        scale.max = scale.min + step;
    }
    scale.decimals = DecimalsOfStep(step);
    return scale;
}

// The screen's bands, each span in its limit's own colour.
TrendBands BandsOf(const RunStats& stats)
{
    TrendBands bands;
    for (const ChannelStats& channel : stats.channels) {
        for (const LimitStats& limit : channel.limits) {
            for (const auto& [first, end] : limit.spans) {
                bands.bands.push_back({channel.channel, first, end, ToChart(limit.colour)});
            }
        }
    }
    return bands;
}

// Lays the chart out at the given size and returns the height finally used. Only a stacked chart
// with visible channels may grow.
int SizeChart(TrendChart& chart, int width, int height)
{
    chart.OnSize(width, height);
    chart.ComputeLayout();
    const TrendModel& model = chart.Model();
    const ChartGeometry& geometry = chart.View().Geometry();
    if (!model.Appearance().stacked || geometry.visibleChannels == 0) {
        return height;
    }
    // A pane shorter than its rotated title would let the title run into the
    // next pane's: every pane grows to its longest title.
    const QFontMetricsF metrics(CellQFont(chart.View().TitleFont()));
    int grow = 0;
    for (int c = 0; c < model.ChannelCount(); ++c) {
        const ChartChannel& channel = model.Channel(c);
        if (!channel.visible) {
            continue;
        }
        // The title is "name(unit)" plus 8 pixels. grow is the largest shortfall of a pane against
        // its title.
        const int title = static_cast<int>(std::ceil(
            metrics.horizontalAdvance(ToQString(channel.name + "(" + channel.unit + ")")) + 8));
        const ChartRect& pane = geometry.panes[static_cast<std::size_t>(c)];
        grow = std::max(grow, title - (pane.bottom - pane.top));
    }
    if (grow <= 0) {
        return height;
    }
    // Every visible pane's shortfall is added, plus one pixel per pane: three panes short by 20
    // add 63.
    const int grown = height + grow * geometry.visibleChannels + geometry.visibleChannels;
    chart.OnSize(width, grown);
    chart.ComputeLayout();
    return grown;
}

int FillChart(TrendChart& chart, const RecordBrowser& browser, const RunStats& stats,
              const std::array<bool, kDisplayChannels>& boxes, bool stacked, int width, int height)
{
    // All settings are made between EnableRefresh(false) and EnableRefresh(true), and the chart is
    // sized after that.
    SetUpChart(chart, browser.Texts(), 0);
    const TrendFeed& feed = browser.Feed();
    ApplyTrendFeed(chart, feed, browser.Channels(), boxes, 10);
    chart.EnableRefresh(false);
    chart.SetStacked(stacked);
    chart.ShowAxisTitles(true);
    chart.EnableSampleSelect(false);
    chart.SetTimeFormat(true, kIsoTimeFormat);
    chart.SetPlotBkColor(kPaper);
    chart.SetOuterBkColor(kPaper);
    chart.ShowReadout(false);
    for (int c = 0; c < kDisplayChannels; ++c) {
        chart.SetChannelBkColor(c, kPaper);
        chart.SetChannelColor(c, kPrintCurves[static_cast<std::size_t>(c)]);
        // The limits in force are the statistics' own (the record's, or those
        // given for this report); the record's lines go.
        chart.ShowLimitLines(c, false, false);
    }
    // Statistics for channels outside the display are skipped. When a kind appears twice, its last
    // limit wins. A kind with no limit keeps value 0 but stays hidden.
    for (const ChannelStats& s : stats.channels) {
        if (s.channel < 0 || s.channel >= kDisplayChannels) {
            continue;
        }
        float values[2] = {0, 0};
        bool shown[2] = {false, false};
        for (const LimitStats& limit : s.limits) {
            const int slot = limit.kind == LimitKind::Low ? 0 : 1;
            values[slot] = static_cast<float>(limit.value);
            shown[slot] = true;
        }
        const ChartColor colours[2] = {kPrintLow, kPrintHigh};
        // Low lines are dashed and high lines dash-dot-dot, so the two differ without colour.
        const int styles[2] = {static_cast<int>(ChartPenStyle::Dash),
                               static_cast<int>(ChartPenStyle::DashDotDot)};
        chart.SetLimitLines(s.channel, values, colours, styles);
        chart.ShowLimitLines(s.channel, shown[0], shown[1]);
    }
    // Each pane's scale holds every plotted value and every limit line: on
    // paper nothing may run off its pane.
    for (int c = 0; c < kDisplayChannels && feed.sampleCount > 0; ++c) {
        const std::vector<float>& values = feed.values[static_cast<std::size_t>(c)];
        // Only finite samples and shown, finite limit lines count. A channel with none of either
        // keeps the scale it had.
        double lo = INFINITY;
        double hi = -INFINITY;
        for (const float v : values) {
            if (std::isfinite(v)) {
                lo = std::min(lo, static_cast<double>(v));
                hi = std::max(hi, static_cast<double>(v));
            }
        }
        const ChartChannel& channel = chart.Model().Channel(c);
        for (const ChartLimitLine& line : channel.limits) {
            if (line.shown && std::isfinite(line.value)) {
                lo = std::min(lo, static_cast<double>(line.value));
                hi = std::max(hi, static_cast<double>(line.value));
            }
        }
        if (!std::isfinite(lo)) {
            continue;
        }
        // Five divisions per pane.
        const PaneScale scale = PaneScaleFor(lo, hi, 5);
        chart.SelectChannel(c);
        chart.SetYMinSpan(c, 0.0f);
        chart.SetYRange(c, static_cast<float>(scale.min), static_cast<float>(scale.max));
        chart.SetYGridStep(c, static_cast<float>(scale.step));
        chart.SetScaleDecimals(c, scale.decimals);
    }
    chart.SetBands(PrintBands(stats));
    chart.EnableRefresh(true);
    // The returned height may exceed the one asked for.
    return SizeChart(chart, width, height);
}

QByteArray ChartSvg(TrendChart& chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // The SVG size and viewBox equal the chart's client area, so one chart pixel is one SVG unit.
    const QSize size(chart.View().Geometry().clientWidth, chart.View().Geometry().clientHeight);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(72);
    QtCanvas canvas;
    // One chart pixel is at least half a point on paper: no hairlines.
    canvas.SetMinimumPenWidth(1);
    // Begin(QPaintDevice) is used, so a cross-hair drawn with XorLine leaves no mark here.
    if (canvas.Begin(svg)) {
        chart.DrawChart(canvas);
        canvas.End();
    }
    return bytes;
}

void DrawChartSvg(QPainter& painter, const QByteArray& svg, const QRectF& target)
{
    QSvgRenderer renderer(svg);
    // Scales the whole SVG into `target`; this is how the chart is stretched into its band on the
    // page.
    renderer.render(&painter, target);
}

// Visible curves come first in channel order, then one entry per limit of a visible channel. Last
// come at most two band entries, low then high, each only when some limit of that kind had spans.
// A limit's swatch uses its line's colour when the line is shown, and otherwise the print default.
std::vector<LegendEntry> ChartLegend(const TrendChart& chart, const RunStats& stats)
{
    const TrendModel& model = chart.Model();
    std::vector<LegendEntry> entries;
    for (int c = 0; c < model.ChannelCount(); ++c) {
        const ChartChannel& channel = model.Channel(c);
        if (channel.visible) {
            entries.push_back({LegendEntry::Kind::Curve, channel.name + "(" + channel.unit + ")",
                               channel.color, ChartPenStyle::Solid});
        }
    }
    bool band[2] = {false, false}; // low, high
    for (const ChannelStats& s : stats.channels) {
        if (s.channel < 0 || s.channel >= model.ChannelCount() ||
            !model.Channel(s.channel).visible) {
            continue;
        }
        const ChartChannel& channel = model.Channel(s.channel);
        for (const LimitStats& limit : s.limits) {
            const int slot = limit.kind == LimitKind::Low ? 0 : 1;
            const ChartLimitLine& line = channel.limits[static_cast<std::size_t>(slot)];
            const std::string kind(Text(limit.kind == LimitKind::Low ? TextId::StatsLimitLow
                                                                     : TextId::StatsLimitHigh));
            entries.push_back(
                {LegendEntry::Kind::Limit,
                 FormatPrintf(Text(TextId::ReportLegendLimit).data(), s.name.c_str(), kind.c_str(),
                              (FormatFixed(limit.value, s.decimals) + " " + s.unit).c_str()),
                 line.shown ? line.color : PrintLimitColour(limit.kind), PenStyleOf(line.style)});
            band[slot] = band[slot] || !limit.spans.empty();
        }
    }
    for (const int slot : {0, 1}) {
        if (band[slot]) {
            const std::string kind(
                Text(slot == 0 ? TextId::StatsLimitLow : TextId::StatsLimitHigh));
            entries.push_back({LegendEntry::Kind::Band,
                               std::string(Text(TextId::ReportLegendBand)) + " (" + kind + ")",
                               BandShade(BandColourFor(slot == 0 ? kLowTint : kHighTint), kPaper),
                               ChartPenStyle::Solid});
        }
    }
    return entries;
}

qreal PaintLegend(QPainter* painter, const QFont& font, const QRectF& area,
                  const std::vector<LegendEntry>& entries)
{
    if (entries.empty()) {
        return 0;
    }
    // Entries sit in equal columns, as many as the widest entry allows, so no
    // two ever share space at any count; a text wider than its column wraps.
    const QFontMetricsF metrics(font);
    // With a 16-pixel font: the line height is 20, the swatch 32 and the gap 16.
    const qreal lineHeight = std::ceil(metrics.height() * 1.25);
    const qreal swatch = metrics.height() * 2;
    const qreal gap = metrics.height();
    qreal widest = 0;
    for (const LegendEntry& entry : entries) {
        // The 4% slack keeps a text that only just fits from wrapping.
        widest = std::max(widest, metrics.horizontalAdvance(ToQString(entry.text)) * 1.04);
    }
    const qreal column = std::min(swatch + gap / 3 + widest + gap, area.width());
    // Adding one gap lets the last column do without its trailing gap. Example: area 1184 and
    // column 253.3 give (1184 + 16) / 253.3 = 4.7, so 4 columns.
    const int columns = std::max(1, static_cast<int>((area.width() + gap) / column));
    // When the column is capped at the area width, the text gets whatever is left, at least one
    // gap.
    const qreal textWidth = std::max<qreal>(column - swatch - gap / 3 - gap, gap);
    if (painter != nullptr) {
        painter->setFont(font);
    }
    qreal y = area.top();
    // Each row holds `columns` entries and is as tall as its most-wrapped text. With a null
    // painter the loop still adds up the heights.
    for (std::size_t first = 0; first < entries.size();
         first += static_cast<std::size_t>(columns)) {
        const std::size_t end = std::min(entries.size(), first + static_cast<std::size_t>(columns));
        qreal rowHeight = lineHeight;
        std::vector<QStringList> texts;
        for (std::size_t i = first; i < end; ++i) {
            const QStringList lines =
                report_layout::WrapLines(ToQString(entries[i].text), font, textWidth);
            rowHeight = std::max(rowHeight, lineHeight * static_cast<qreal>(lines.size()));
            texts.push_back(lines);
        }
        for (std::size_t i = first; painter != nullptr && i < end; ++i) {
            const LegendEntry& entry = entries[i];
            const qreal x = area.left() + static_cast<qreal>(i - first) * column;
            const qreal mid = y + lineHeight / 2;
            const QColor color = QtColorOf(entry.color);
            // A band shows as a filled block 70% of a line high; other entries show as a line
            // through the first text line's middle, 1.5 wide for curves and 1.0 for limits.
            if (entry.kind == LegendEntry::Kind::Band) {
                painter->fillRect(QRectF(x, y + lineHeight * 0.15, swatch, lineHeight * 0.7),
                                  color);
            } else {
                QPen pen(color, entry.kind == LegendEntry::Kind::Curve ? 1.5 : 1.0);
                pen.setStyle(QtPenStyleOf(entry.style));
                pen.setCapStyle(Qt::FlatCap);
                painter->setPen(pen);
                painter->drawLine(QPointF(x, mid), QPointF(x + swatch, mid));
            }
            painter->setPen(Qt::black);
            const QStringList& lines = texts[i - first];
            for (int k = 0; k < lines.size(); ++k) {
                painter->drawText(
                    QRectF(x + swatch + gap / 3, y + k * lineHeight, textWidth, lineHeight),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, lines[k]);
            }
        }
        y += rowHeight;
    }
    // The height used, which the chart image's layout adds its margins to.
    return y - area.top();
}
