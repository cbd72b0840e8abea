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

namespace {

constexpr int kTitleHeight = 30;
constexpr int kLegendHeight = 56;

QFont ImageFont(int pixels, bool bold)
{
    QFont font = CellFont(EditionFace(), pixels);
    font.setBold(bold);
    return font;
}

// Title, chart and legend in width x height units of the painter.
void PaintChartImage(QPainter& painter, const ChartImageRequest& request, int width, int height)
{
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(ImageFont(18, true));
    painter.drawText(QRect(8, 0, width - 16, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     ToQString(request.title));
    TrendChart chart;
    const int chartHeight = std::max(100, height - kTitleHeight - kLegendHeight);
    FillChart(chart, request.session->Browser(), request.session->Stats(), request.boxes, true,
              width, chartHeight);
    DrawChartSvg(painter, ChartSvg(chart), QRectF(0, kTitleHeight, width, chartHeight));
    PaintLegend(&painter, ImageFont(14, false),
                QRectF(8, kTitleHeight + chartHeight + 6, width - 16, kLegendHeight - 6),
                ChartLegend(chart, request.session->Stats()));
}

QByteArray Png(const ChartImageRequest& request)
{
    QImage image(request.width, request.height, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintChartImage(painter, request, request.width, request.height);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

QByteArray Svg(const ChartImageRequest& request)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(request.width, request.height));
    svg.setViewBox(QRect(0, 0, request.width, request.height));
    svg.setTitle(ToQString(request.title));
    QPainter painter;
    if (!painter.begin(&svg)) {
        return {};
    }
    PaintChartImage(painter, request, request.width, request.height);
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
        const QSizeF points(request.width * 0.75, request.height * 0.75);
        pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return {};
        }
        PaintChartImage(painter, request, request.width, request.height);
        painter.end();
    }
    return bytes;
}

} // namespace

ChartImageKind ChartImageKindOf(const std::filesystem::path& path)
{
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
    if (request.session == nullptr || kind == ChartImageKind::None || request.width <= 0 ||
        request.height <= 0) {
        return {WriteError::WriteFailed};
    }
    const QByteArray bytes = kind == ChartImageKind::Png   ? Png(request)
                             : kind == ChartImageKind::Svg ? Svg(request)
                                                           : Pdf(request);
    if (bytes.isEmpty()) {
        return {WriteError::WriteFailed};
    }
    return WriteFileAtomically(target, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
