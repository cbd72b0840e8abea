#include "report/ReportChart.h"

#include "browser/ChartFeed.h"
#include "browser/RecordBrowser.h"
#include "chart/TrendChart.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "qtcommon/QtCanvas.h"
#include "qtcommon/QtText.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <algorithm>

namespace {

ChartColor ToChart(const Rgb& c)
{
    return ChartRgb(c.r, c.g, c.b);
}

} // namespace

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

void FillChart(TrendChart& chart, const RecordBrowser& browser, const RunStats& stats,
               const std::array<bool, kDisplayChannels>& boxes, bool stacked, int width, int height)
{
    SetUpChart(chart, browser.Texts(), 0);
    ApplyTrendFeed(chart, browser.Feed(), browser.Channels(), boxes, 10);
    chart.EnableRefresh(false);
    chart.SetStacked(stacked);
    chart.ShowAxisTitles(true);
    chart.EnableSampleSelect(false);
    chart.SetBands(BandsOf(stats));
    chart.OnSize(width, height);
    chart.EnableRefresh(true);
    chart.ComputeLayout();
}

QByteArray ChartSvg(TrendChart& chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    const QSize size(chart.View().Geometry().clientWidth, chart.View().Geometry().clientHeight);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(72);
    QtCanvas canvas;
    if (canvas.Begin(svg)) {
        chart.DrawChart(canvas);
        canvas.End();
    }
    return bytes;
}

void DrawChartSvg(QPainter& painter, const QByteArray& svg, const QRectF& target)
{
    QSvgRenderer renderer(svg);
    renderer.render(&painter, target);
}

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
    bool anyBand = false;
    ChartColor bandColor = 0;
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
                 line.shown ? line.color : ToChart(limit.colour), PenStyleOf(line.style)});
            if (!anyBand && !limit.spans.empty()) {
                anyBand = true;
                bandColor = BandShade(ToChart(limit.colour), model.Appearance().plotBk);
            }
        }
    }
    if (anyBand) {
        entries.push_back({LegendEntry::Kind::Band, std::string(Text(TextId::ReportLegendBand)),
                           bandColor, ChartPenStyle::Solid});
    }
    return entries;
}

qreal PaintLegend(QPainter* painter, const QFont& font, const QRectF& area,
                  const std::vector<LegendEntry>& entries)
{
    if (entries.empty()) {
        return 0;
    }
    if (painter != nullptr) {
        painter->setFont(font);
    }
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height() * 1.3;
    const qreal swatch = metrics.height() * 2;
    const qreal gap = metrics.height();
    qreal x = area.left();
    qreal y = area.top();
    for (const LegendEntry& entry : entries) {
        const QString text = ToQString(entry.text);
        const qreal width = swatch + gap / 3 + metrics.horizontalAdvance(text);
        if (x > area.left() && x + width > area.right()) {
            x = area.left();
            y += lineHeight;
        }
        if (painter != nullptr) {
            const qreal mid = y + lineHeight / 2;
            const QColor color = QtColorOf(entry.color);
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
            painter->drawText(QRectF(x + swatch + gap / 3, y, width, lineHeight),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
        x += width + gap;
    }
    return y + lineHeight - area.top();
}
