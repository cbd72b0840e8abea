/*
 * Renders a record session's chart, as the report prints it, to a PNG, SVG or one-page PDF and
 * writes the result with WriteFileAtomically. ChartImageLayout fills and sizes a TrendChart and
 * measures its legend when it is built. It then paints the title, the chart (drawn as SVG) and the
 * legend into whatever QPainter it is given. Each format function points that painter at its own
 * device and collects the output in a QByteArray. Empty bytes mean failure, which SaveChartImage
 * reports as WriteFailed.
 */
#include "report/ChartImage.h"

#include "browser/RecordSession.h"
#include "chart/TrendChart.h"
#include "qtcommon/EditionFonts.h"
#include "qtcommon/QtText.h"
#include "report/ReportChart.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Height of the title band above the chart.
constexpr int kTitleHeight = 30;
// A first guess used only to size the chart before the real legend has been measured.
constexpr int kLegendHeight = 56;

QFont ImageFont(int pixels, bool bold)
{
    QFont font = CellFont(EditionFace(), pixels);
    font.setBold(bold);
    return font;
}

// Title, chart and legend, laid out before the image is made: the image is
// taller than asked where the panes need room for their titles.
class ChartImageLayout
{
public:
    // The chart is filled once with the guessed legend height. The legend is then measured with a
    // null painter, and the chart is resized for the real height. Example: height 760 with a
    // legend of 40 + 12 asks for a chart 760 - 30 - 52 = 678 high, never less than 100.
    explicit ChartImageLayout(const ChartImageRequest& request)
        : m_request(request), m_legendFont(ImageFont(14, false))
    {
        const int width = request.width;
        FillChart(m_chart, request.session->Browser(), request.session->Stats(), request.boxes,
                  true, width, std::max(100, request.height - kTitleHeight - kLegendHeight));
        // The legend takes the rows its entries need; the chart gets the rest.
        m_legend = ChartLegend(m_chart, request.session->Stats());
        // Measuring only: area.height is not used, and the 8-pixel side margins match Paint. The
        // extra 12 pixels cover the 6-pixel gap above the legend and 6 below it.
        m_legendHeight = static_cast<int>(std::ceil(PaintLegend(
                             nullptr, m_legendFont, QRectF(8, 0, width - 16, 1), m_legend))) +
                         12;
        m_chartHeight = SizeChart(m_chart, width,
                                  std::max(100, request.height - kTitleHeight - m_legendHeight));
    }

    int Width() const { return m_request.width; }
    // Can exceed the requested height when SizeChart grows the panes.
    int Height() const { return kTitleHeight + m_chartHeight + m_legendHeight; }

    void Paint(QPainter& painter)
    {
        const int width = Width();
        // Covers every pixel, so the RGB32 image in Png needs no separate clear.
        painter.fillRect(QRect(0, 0, width, Height()), Qt::white);
        painter.setPen(Qt::black);
        painter.setFont(ImageFont(18, true));
        painter.drawText(QRect(8, 0, width - 16, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         ToQString(m_request.title));
        // The chart goes through an SVG round trip and is scaled into its band.
        DrawChartSvg(painter, ChartSvg(m_chart), QRectF(0, kTitleHeight, width, m_chartHeight));
        PaintLegend(&painter, m_legendFont,
                    QRectF(8, kTitleHeight + m_chartHeight + 6, width - 16, m_legendHeight - 6),
                    m_legend);
    }

private:
    // Holds a reference: the request must outlive the layout, as it does inside each format
    // function.
    const ChartImageRequest& m_request;
    QFont m_legendFont;
    TrendChart m_chart;
    std::vector<LegendEntry> m_legend;
    int m_legendHeight = 0;
    int m_chartHeight = 0;
};

QByteArray Png(const ChartImageRequest& request)
{
    ChartImageLayout layout(request);
    QImage image(layout.Width(), layout.Height(), QImage::Format_RGB32);
    QPainter painter(&image);
    layout.Paint(painter);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding yields empty bytes.
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

QByteArray Svg(const ChartImageRequest& request)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // Built before the size is set, because only the layout knows the final height. A viewBox
    // equal to the size keeps one chart pixel as one SVG unit.
    ChartImageLayout layout(request);
    svg.setSize(QSize(layout.Width(), layout.Height()));
    svg.setViewBox(QRect(0, 0, layout.Width(), layout.Height()));
    svg.setTitle(ToQString(request.title));
    QPainter painter;
    if (!painter.begin(&svg)) {
        return {};
    }
    layout.Paint(painter);
    painter.end();
    return bytes;
}

QByteArray Pdf(const ChartImageRequest& request)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        pdf.setTitle(ToQString(request.title));
        // 96 units per inch: one chart pixel is 0.75 pt.
        ChartImageLayout layout(request);
        // At 0.75 pt per pixel, a 1200 × 760 image becomes a 900 × 570 pt page; zero margins make
        // the page exactly the image.
        const QSizeF points(layout.Width() * 0.75, layout.Height() * 0.75);
        pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return {};
        }
        layout.Paint(painter);
        painter.end();
    }
    return bytes;
}

} // namespace

ChartImageKind ChartImageKindOf(const std::filesystem::path& path)
{
    // Extensions are lowercased byte by byte: "chart.PNG" gives Png, while "chart.png.bak" and a
    // name without an extension give None.
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png"   ? ChartImageKind::Png
           : ext == ".svg" ? ChartImageKind::Svg
           : ext == ".pdf" ? ChartImageKind::Pdf
                           : ChartImageKind::None;
}

WriteResult SaveChartImage(const std::filesystem::path& target, ChartImageKind kind,
                           const ChartImageRequest& request)
{
    // Bad requests fail before anything is drawn.
    if (request.session == nullptr || kind == ChartImageKind::None || request.width <= 0 ||
        request.height <= 0) {
        return {WriteError::WriteFailed};
    }
    // Pdf is the last branch because None was rejected above.
    const QByteArray bytes = kind == ChartImageKind::Png   ? Png(request)
                             : kind == ChartImageKind::Svg ? Svg(request)
                                                           : Pdf(request);
    if (bytes.isEmpty()) {
        return {WriteError::WriteFailed};
    }
    return WriteFileAtomically(target, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
