#include "report/RunReport.h"

#include "browser/RecordSession.h"
#include "chart/TrendChart.h"
#include "model/TextFormat.h"
#include "model/TimeText.h"
#include "qtcommon/QtText.h"
#include "report/ReportChart.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <numeric>

namespace {

// Page geometry and type sizes in points.
constexpr qreal kMargin = 40;
constexpr qreal kFooterHeight = 28;
constexpr qreal kTitleSize = 16;
constexpr qreal kSectionSize = 11;
constexpr qreal kBodySize = 8;
constexpr qreal kSectionHeight = 22;
constexpr qreal kFieldHeight = 12;
constexpr qreal kRowHeight = 12;
constexpr qreal kSampleRowHeight = 11;
constexpr qreal kChartHeight = 290;     // up to three stacked panes
constexpr qreal kTallChartHeight = 400; // more panes: still on page 1 under the header
constexpr qreal kSignatureHeight = 110;
// Chart pixels per point: the chart lays out its fonts and lines in pixels.
constexpr int kChartPixelsPerPoint = 2;

QSizeF PageSizePoints(ReportPaper paper)
{
    return paper == ReportPaper::Letter ? QSizeF(612, 792) : QSizeF(595, 842);
}

QPageSize QtPageSize(ReportPaper paper)
{
    return QPageSize(paper == ReportPaper::Letter ? QPageSize::Letter : QPageSize::A4);
}

// The Latin face first in both editions: the CJK face draws no "℃". Every
// Chinese character falls through to the CJK face, which the PDF then embeds,
// so a Chinese report (or a Chinese test name) reads the same anywhere.
QFont ReportFont(qreal points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(static_cast<int>(points));
    font.setBold(bold);
    // Any spacing turns off ligatures, so "file" reads back, and is found, as
    // four letters rather than an "fi" glyph.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    return font;
}

// Lays the report out from top to bottom, breaking pages where the next item
// does not fit. With no painter it only counts the pages, so the painting
// pass knows "of m" before its first footer.
class Pager
{
public:
    Pager(QPainter* painter, QPagedPaintDevice* device, QSizeF page, int pages, std::string madeAt,
          const ReportProgress& progress)
        : m_painter(painter), m_device(device), m_page(page), m_pages(pages),
          m_madeAt(std::move(madeAt)), m_progress(progress)
    {
        m_y = kMargin;
        Announce();
    }

    QPainter* Painter() const { return m_painter; }
    qreal Left() const { return kMargin; }
    qreal Width() const { return m_page.width() - 2 * kMargin; }
    qreal Bottom() const { return m_page.height() - kMargin - kFooterHeight; }
    qreal Y() const { return m_y; }
    void Advance(qreal height) { m_y += height; }
    bool Fits(qreal height) const { return m_y + height <= Bottom() + 0.01; }
    bool AtTop() const { return m_y <= kMargin + 0.01; }
    int Page() const { return m_page_number; }
    bool Cancelled() const { return m_cancelled; }

    // A new page unless `height` still fits on this one.
    void Need(qreal height)
    {
        if (!Fits(height) && !AtTop()) {
            Break();
        }
    }

    void Break()
    {
        Footer();
        if (m_painter != nullptr) {
            m_device->newPage();
        }
        ++m_page_number;
        m_y = kMargin;
        Announce();
    }

    // The last page's footer.
    void Finish() { Footer(); }

private:
    void Announce()
    {
        if (m_painter != nullptr && m_progress && !m_progress(m_page_number, m_pages)) {
            m_cancelled = true;
        }
    }

    void Footer()
    {
        if (m_painter == nullptr) {
            return;
        }
        QPainter& p = *m_painter;
        const qreal y = m_page.height() - kMargin - kFooterHeight / 2;
        p.setPen(QPen(Qt::gray, 0.5));
        p.drawLine(QPointF(Left(), y), QPointF(Left() + Width(), y));
        p.setPen(Qt::black);
        p.setFont(ReportFont(kBodySize - 1));
        const QRectF line(Left(), y + 2, Width(), kFooterHeight / 2);
        p.drawText(line, Qt::AlignLeft | Qt::AlignTop,
                   ToQString(FormatPrintf(Text(TextId::ReportMadeAt).data(), m_madeAt.c_str())));
        p.drawText(
            line, Qt::AlignRight | Qt::AlignTop,
            ToQString(FormatPrintf(Text(TextId::ReportPageOf).data(), m_page_number, m_pages)));
    }

    QPainter* m_painter;
    QPagedPaintDevice* m_device;
    QSizeF m_page;
    int m_pages;
    std::string m_madeAt;
    const ReportProgress& m_progress;
    qreal m_y = 0;
    int m_page_number = 1;
    bool m_cancelled = false;
};

void Section(Pager& pager, const std::string& title, qreal keepWith)
{
    pager.Need(kSectionHeight + keepWith);
    if (QPainter* p = pager.Painter()) {
        p->setFont(ReportFont(kSectionSize, true));
        p->setPen(Qt::black);
        p->drawText(QRectF(pager.Left(), pager.Y() + 4, pager.Width(), kSectionHeight - 4),
                    Qt::AlignLeft | Qt::AlignVCenter, ToQString(title));
    }
    pager.Advance(kSectionHeight);
}

// Column edges in points from relative weights.
std::vector<qreal> ColumnEdges(const std::vector<int>& weights, std::size_t columns, qreal left,
                               qreal width)
{
    std::vector<int> w(columns, 1);
    for (std::size_t i = 0; i < columns && i < weights.size(); ++i) {
        w[i] = std::max(1, weights[i]);
    }
    const double total = std::accumulate(w.begin(), w.end(), 0.0);
    std::vector<qreal> edges{left};
    double run = 0;
    for (const int x : w) {
        run += x;
        edges.push_back(left + width * run / total);
    }
    return edges;
}

void Row(QPainter& p, const std::vector<qreal>& edges, qreal y, qreal height,
         const std::vector<std::string>& cells, bool header)
{
    p.setFont(ReportFont(kBodySize - (header ? 0 : 0.5), header));
    if (header) {
        p.fillRect(QRectF(edges.front(), y, edges.back() - edges.front(), height),
                   QColor(225, 225, 225));
    }
    const QFontMetricsF metrics(p.font());
    p.setPen(Qt::black);
    for (std::size_t i = 0; i + 1 < edges.size() && i < cells.size(); ++i) {
        const qreal width = edges[i + 1] - edges[i] - 4;
        const QString text = metrics.elidedText(ToQString(cells[i]), Qt::ElideRight, width);
        p.drawText(QRectF(edges[i] + 2, y, width, height),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    p.setPen(QPen(QColor(200, 200, 200), 0.4));
    p.drawLine(QPointF(edges.front(), y + height), QPointF(edges.back(), y + height));
}

// A table whose header row repeats at the top of every page it runs onto.
// `cells` gives row r's cells and is only called when painting.
void Table(Pager& pager, const std::string& title, const std::vector<std::string>& header,
           const std::vector<int>& weights, int rows,
           const std::function<std::vector<std::string>(int)>& cells, qreal rowHeight)
{
    Section(pager, title, rowHeight * (rows > 0 ? 2 : 1));
    const std::vector<qreal> edges =
        ColumnEdges(weights, header.size(), pager.Left(), pager.Width());
    auto headerRow = [&] {
        if (pager.AtTop()) {
            Section(pager, title, 0); // the heading repeats with the header row
        }
        if (QPainter* p = pager.Painter()) {
            Row(*p, edges, pager.Y(), rowHeight, header, true);
        }
        pager.Advance(rowHeight);
    };
    headerRow();
    for (int r = 0; r < rows && !pager.Cancelled(); ++r) {
        if (!pager.Fits(rowHeight)) {
            pager.Break();
            headerRow();
        }
        if (QPainter* p = pager.Painter()) {
            Row(*p, edges, pager.Y(), rowHeight, cells(r), false);
        }
        pager.Advance(rowHeight);
    }
}

void Table(Pager& pager, const std::string& title, const ReportTable& table)
{
    Table(
        pager, title, table.header, table.weights, static_cast<int>(table.rows.size()),
        [&table](int r) { return table.rows[static_cast<std::size_t>(r)]; }, kRowHeight);
}

void Note(Pager& pager, TextId text)
{
    pager.Need(kRowHeight);
    if (QPainter* p = pager.Painter()) {
        p->setFont(ReportFont(kBodySize));
        p->setPen(Qt::black);
        p->drawText(QRectF(pager.Left(), pager.Y(), pager.Width(), kRowHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, QText(text));
    }
    pager.Advance(kRowHeight);
}

void Header(Pager& pager, const ReportContent& content)
{
    if (QPainter* p = pager.Painter()) {
        p->setFont(ReportFont(kTitleSize, true));
        p->setPen(Qt::black);
        p->drawText(QRectF(pager.Left(), pager.Y(), pager.Width(), 24),
                    Qt::AlignLeft | Qt::AlignVCenter, ToQString(content.title));
        p->setPen(QPen(Qt::black, 1));
        p->drawLine(QPointF(pager.Left(), pager.Y() + 26),
                    QPointF(pager.Left() + pager.Width(), pager.Y() + 26));
    }
    pager.Advance(32);
    const qreal labelWidth = 110;
    for (const ReportField& field : content.header) {
        if (QPainter* p = pager.Painter()) {
            const QRectF label(pager.Left(), pager.Y(), labelWidth, kFieldHeight);
            const QRectF value(pager.Left() + labelWidth, pager.Y(), pager.Width() - labelWidth,
                               kFieldHeight);
            p->setFont(ReportFont(kBodySize, true));
            p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, ToQString(field.label));
            p->setFont(ReportFont(kBodySize));
            const QFontMetricsF metrics(p->font());
            p->drawText(value, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        metrics.elidedText(ToQString(field.value), Qt::ElideMiddle, value.width()));
        }
        pager.Advance(kFieldHeight);
    }
}

void Chart(Pager& pager, const ReportRequest& request, const ReportContent& content)
{
    const int shown = static_cast<int>(
        std::count(request.boxes.begin(),
                   request.boxes.begin() + std::min(request.session->Browser().Channels().count,
                                                    static_cast<int>(request.boxes.size())),
                   true));
    const qreal height = shown > 3 ? kTallChartHeight : kChartHeight;
    Section(pager, std::string(Text(TextId::ReportChart)), height);
    const RunStats& stats = request.session->Stats();
    if (stats.samples == 0) {
        Note(pager, TextId::ReportNoSamples);
        return;
    }
    TrendChart chart;
    const int width = static_cast<int>(pager.Width()) * kChartPixelsPerPoint;
    FillChart(chart, request.session->Browser(), stats, request.boxes, true, width,
              static_cast<int>(height) * kChartPixelsPerPoint);
    const std::vector<LegendEntry> legend = ChartLegend(chart, stats);
    const QFont legendFont = ReportFont(kBodySize);
    const QRectF legendArea(pager.Left(), pager.Y() + height + kFieldHeight, pager.Width(), 100);
    if (QPainter* p = pager.Painter()) {
        DrawChartSvg(*p, ChartSvg(chart), QRectF(pager.Left(), pager.Y(), pager.Width(), height));
        p->setFont(legendFont);
        p->setPen(Qt::black);
        p->drawText(
            QRectF(pager.Left(), pager.Y() + height, pager.Width(), kFieldHeight),
            Qt::AlignHCenter | Qt::AlignVCenter,
            ToQString(FormatPrintf(Text(TextId::ReportTimeAxis).data(), content.timeZone.c_str())));
        PaintLegend(p, legendFont, legendArea, legend);
        pager.Advance(height + kFieldHeight + PaintLegend(nullptr, legendFont, legendArea, legend));
        return;
    }
    pager.Advance(height + kFieldHeight + PaintLegend(nullptr, legendFont, legendArea, legend));
}

void SampleList(Pager& pager, const RecordTable& data)
{
    std::vector<std::string> header;
    std::vector<int> weights;
    for (int c = 0; c < data.ColumnCount(); ++c) {
        header.push_back(data.Title(c));
        weights.push_back(std::max(1, data.Columns()[static_cast<std::size_t>(c)].width));
    }
    if (!pager.AtTop()) {
        pager.Break();
    }
    Table(
        pager, std::string(Text(TextId::ReportSampleList)), header, weights, data.RowCount(),
        [&data](int r) { return data.RowCells(r); }, kSampleRowHeight);
}

void Signature(Pager& pager)
{
    pager.Need(kSignatureHeight);
    pager.Advance(kSignatureHeight - 3 * 30);
    for (const TextId id :
         {TextId::ReportReviewedBy, TextId::ReportDate, TextId::ReportSignature}) {
        if (QPainter* p = pager.Painter()) {
            p->setFont(ReportFont(kBodySize + 1, true));
            p->setPen(Qt::black);
            p->drawText(QRectF(pager.Left(), pager.Y(), 110, 24), Qt::AlignLeft | Qt::AlignBottom,
                        QText(id));
            p->setPen(QPen(Qt::black, 0.6));
            p->drawLine(QPointF(pager.Left() + 110, pager.Y() + 22),
                        QPointF(pager.Left() + 360, pager.Y() + 22));
        }
        pager.Advance(30);
    }
}

// One pass over the whole report; returns the pages it took.
int Lay(Pager& pager, const ReportRequest& request, const ReportContent& content)
{
    Header(pager, content);
    Chart(pager, request, content);
    Table(pager, std::string(Text(TextId::ReportStatistics)), content.statistics);
    if (content.excursions.rows.empty()) {
        Section(pager, std::string(Text(TextId::ReportExcursions)), kRowHeight);
        Note(pager, TextId::ReportNoLimits);
    } else {
        Table(pager, std::string(Text(TextId::ReportExcursions)), content.excursions);
    }
    Table(pager, std::string(Text(TextId::ReportParameters)), content.parameters);
    if (request.withSamples && !pager.Cancelled()) {
        SampleList(pager, request.session->Browser().Data());
    }
    Signature(pager);
    pager.Finish();
    return pager.Page();
}

} // namespace

ReportPaper DefaultPaper(Edition edition, const QLocale& locale)
{
    if (edition == Edition::Chinese) {
        return ReportPaper::A4;
    }
    const QLocale::Territory t = locale.territory();
    return t == QLocale::UnitedStates || t == QLocale::Canada ? ReportPaper::Letter
                                                              : ReportPaper::A4;
}

int SampleRowsPerPage(ReportPaper paper)
{
    const QSizeF page = PageSizePoints(paper);
    const qreal usable = page.height() - kMargin - kFooterHeight - kMargin;
    return static_cast<int>((usable - kSectionHeight - kSampleRowHeight + 0.01) / kSampleRowHeight);
}

ReportResult PaintReport(QPagedPaintDevice& device, const ReportRequest& request,
                         const ReportProgress& progress)
{
    ReportResult result;
    if (request.session == nullptr) {
        return result;
    }
    device.setPageLayout(QPageLayout(QtPageSize(request.paper), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    const ReportContent content =
        BuildReportContent(request.session->Browser(), request.session->Stats(), request.source);
    const std::string madeAt = FormatLocalTime(request.source.madeAt, Text(TextId::ListTimeFormat));
    const QSizeF page = PageSizePoints(request.paper);

    Pager counter(nullptr, &device, page, 0, madeAt, progress);
    const int pages = Lay(counter, request, content);

    QPainter painter;
    if (!painter.begin(&device)) {
        return result;
    }
    result.painted = true;
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    Pager pager(&painter, &device, page, pages, madeAt, progress);
    result.pages = Lay(pager, request, content);
    result.cancelled = pager.Cancelled();
    painter.end();
    return result;
}
