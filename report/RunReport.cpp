/*
 * Lays out and paints the run report. PaintReport builds the report content once, then hands Lay
 * to PaintPages, which calls it twice: once with no painter to count pages and once to paint. Lay
 * runs the blocks in a fixed order: header, verdict, chart and figures (in either order),
 * parameters, optional sample list, signature block, footer. Every block measures itself the same
 * way in both passes, checks whether Pager has a painter, and always advances the Pager by the
 * same heights. That keeps the page count from the first pass equal to the pages the second pass
 * paints.
 */
#include "report/RunReport.h"

#include "browser/RecordSession.h"
#include "chart/TrendChart.h"
#include "model/TextFormat.h"
#include "model/TimeText.h"
#include "qtcommon/QtText.h"
#include "report/ReportChart.h"
#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <memory>

namespace {

using namespace report_layout;

// Type sizes and heights in points.
constexpr qreal kSampleRowHeight = 11;
constexpr qreal kChartHeight = 290;     // up to three stacked panes
constexpr qreal kTallChartHeight = 380; // more panes
// Chart pixels per point: the chart lays out its fonts and lines in pixels,
// so its thinnest line is half a point on paper.
constexpr int kChartPixelsPerPoint = 2;

// A body-size paragraph of one fixed text, used where a section has nothing else to show.
void Note(Pager& pager, TextId text)
{
    Paragraph(pager, std::string(Text(text)), ReportFont(kBodySize));
}

void Header(Pager& pager, const ReportContent& content)
{
    TitleAndFields(pager, content.title, content.header);
}

// The cover block: PASS or FAIL in large type, what it was judged against,
// and each limit's outcome.
void Verdict(Pager& pager, const ReportContent& content)
{
    // Keeping the heading with one verdict line keeps the heading from standing alone at the foot
    // of a page.
    const QFont verdictFont = ReportFont(kVerdictSize, true);
    const qreal verdictLine = LineHeight(verdictFont);
    Section(pager, std::string(Text(TextId::ReportVerdict)), verdictLine);
    // Green for Pass and red for Fail; any other verdict is drawn in black.
    const QColor colour = content.verdict == ReportVerdict::Pass   ? QColor(0, 110, 0)
                          : content.verdict == ReportVerdict::Fail ? QColor(180, 0, 0)
                                                                   : QColor(Qt::black);
    for (const QString& line :
         WrapLines(ToQString(content.verdictText), verdictFont, pager.Width())) {
        // Each wrapped line checks the page on its own, so a long verdict may run onto the next
        // page.
        pager.Need(verdictLine);
        if (QPainter* p = pager.Painter()) {
            p->setFont(verdictFont);
            p->setPen(colour);
            p->drawText(QRectF(pager.Left(), pager.Y(), pager.Width(), verdictLine),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, line);
        }
        pager.Advance(verdictLine);
    }
    if (!content.verdictBasis.empty()) {
        Paragraph(pager, content.verdictBasis, ReportFont(kBodySize));
    }
    if (!content.verdictTable.rows.empty()) {
        PlainTable(pager, {}, content.verdictTable);
    }
}

// The trend with its time axis and legend, filled once per layout pass.
class ChartBlock
{
public:
    // The chart is sized in pixels at twice its width in points: a text width of 515 points gives
    // a 1030-pixel chart.
    ChartBlock(const ReportRequest& request, qreal width)
        : m_width(static_cast<int>(width) * kChartPixelsPerPoint),
          m_legendFont(ReportFont(kBodySize - 1)), m_axisFont(ReportFont(kBodySize)),
          m_axisLine(LineHeight(m_axisFont))
    {
        const RunStats& stats = request.session->Stats();
        // Counts the ticked boxes among only the first min(channel count, boxes.size()) channels,
        // so boxes beyond the record's channels never add a pane.
        const int shown = static_cast<int>(
            std::count(request.boxes.begin(),
                       request.boxes.begin() + std::min(request.session->Browser().Channels().count,
                                                        static_cast<int>(request.boxes.size())),
                       true));
        // Four or more shown channels take 380 points instead of 290.
        const qreal height = shown > 3 ? kTallChartHeight : kChartHeight;
        m_pixels = FillChart(m_chart, request.session->Browser(), stats, request.boxes, true,
                             m_width, static_cast<int>(height) * kChartPixelsPerPoint);
        m_legend = ChartLegend(m_chart, stats);
        // Called without a painter, it only measures: the return value is the legend's height at
        // the full text width.
        m_legendHeight = PaintLegend(nullptr, m_legendFont, QRectF(0, 0, width, 1), m_legend);
    }

    // The least height the block may take: the chart somewhat shorter.
    qreal LeastHeight() const
    {
        // With kShrink 0.75, a 580-pixel chart (290 points) needs at least 217.5 points plus the
        // heading, axis line and legend.
        return kSectionHeight + kShrink * m_pixels / kChartPixelsPerPoint + m_axisLine +
               m_legendHeight;
    }

    void Lay(Pager& pager, const ReportContent& content)
    {
        // Rather a somewhat shorter chart on this page than a page left
        // empty, as long as every pane keeps room for its title.
        const qreal room =
            pager.Bottom() - pager.Y() - kSectionHeight - m_axisLine - m_legendHeight;
        // Shrinks only when not at the top of a page and the room left is between three quarters
        // of the full height and the full height. At the top, the full height always gets a fresh
        // page.
        if (!pager.AtTop() && room * kChartPixelsPerPoint < m_pixels &&
            room * kChartPixelsPerPoint >= kShrink * m_pixels) {
            const int full = m_pixels;
            // SizeChart returns the height it actually took. If its panes cannot get down to the
            // room, the chart is sized back to its full height and the heading below moves it to
            // the next page.
            const int shorter =
                SizeChart(m_chart, m_width, static_cast<int>(room * kChartPixelsPerPoint));
            // Example: 250 points of room is 500 pixels against a full 580. If SizeChart manages
            // 500 or less, that height is kept; otherwise the chart goes back to 580.
            m_pixels = shorter <= room * kChartPixelsPerPoint ? shorter
                                                              : SizeChart(m_chart, m_width, full);
        }
        const qreal height = static_cast<qreal>(m_pixels) / kChartPixelsPerPoint;
        // The heading keeps the whole chart, axis note and legend with it on one page.
        Section(pager, std::string(Text(TextId::ReportChart)),
                height + m_axisLine + m_legendHeight);
        if (QPainter* p = pager.Painter()) {
            DrawChartSvg(*p, ChartSvg(m_chart),
                         QRectF(pager.Left(), pager.Y(), pager.Width(), height));
        }
        pager.Advance(height);
        Paragraph(pager,
                  FormatPrintf(Text(TextId::ReportTimeAxis).data(), content.timeZone.c_str()),
                  m_axisFont);
        // The axis paragraph may have broken the page, so the legend checks for its own room.
        pager.Need(m_legendHeight);
        if (QPainter* p = pager.Painter()) {
            PaintLegend(p, m_legendFont,
                        QRectF(pager.Left(), pager.Y(), pager.Width(), m_legendHeight), m_legend);
        }
        pager.Advance(m_legendHeight);
    }

private:
    static constexpr double kShrink = 0.75;
    int m_width;
    QFont m_legendFont;
    QFont m_axisFont;
    qreal m_axisLine;
    TrendChart m_chart;
    int m_pixels = 0;
    std::vector<LegendEntry> m_legend;
    qreal m_legendHeight = 0;
};

// Statistics first, then excursions. Without excursion rows the excursion heading is still shown,
// kept with 12 points, over a note.
void Figures(Pager& pager, const ReportContent& content)
{
    PlainTable(pager, std::string(Text(TextId::ReportStatistics)), content.statistics);
    if (content.excursions.rows.empty()) {
        Section(pager, std::string(Text(TextId::ReportExcursions)), 12);
        Note(pager, TextId::ReportNoLimits);
    } else {
        PlainTable(pager, std::string(Text(TextId::ReportExcursions)), content.excursions);
    }
}

// The mark of an out-of-limit row: the channel and the limit it passed.
struct SampleMarks
{
    // Per-row, per-column mark indexes from the session; may be null, and then no row is marked.
    std::shared_ptr<const LimitMarks> marks;
    std::vector<std::string> texts; // per mark kind: "Temp≥8.0"

    // The texts are built in channel order and, within a channel, limit order. A mark's kind
    // indexes into this list, which assumes the marks number the limits the same way.
    explicit SampleMarks(const RecordSession& session) : marks(session.Marks())
    {
        for (const ChannelStats& c : session.Stats().channels) {
            for (const LimitStats& limit : c.limits) {
                // At the limit is out, except for a strict limit (CO2).
                const char* sign = limit.kind == LimitKind::Low ? (limit.strict ? "<" : "≤")
                                                                : (limit.strict ? ">" : "≥");
                texts.push_back(c.name + sign + FormatFixed(limit.value, c.decimals));
            }
        }
    }

    // Joins the texts of every marked column in the row with single spaces. Kinds outside the list
    // are skipped, so an unmarked row gives an empty string.
    std::string Of(int row, int columns) const
    {
        std::string text;
        for (int c = 0; marks != nullptr && c < columns; ++c) {
            const int kind = marks->IndexAt(row, c);
            if (kind >= 0 && static_cast<std::size_t>(kind) < texts.size()) {
                text += (text.empty() ? "" : " ") + texts[static_cast<std::size_t>(kind)];
            }
        }
        return text;
    }
};

void SampleList(Pager& pager, const RecordSession& session)
{
    // The sample list always starts on a fresh page and is drawn one line per row, with an extra
    // column for the marks.
    const RecordTable& data = session.Browser().Data();
    const SampleMarks marks(session);
    const int columns = data.ColumnCount();
    std::vector<std::string> header;
    for (int c = 0; c < columns; ++c) {
        header.push_back(data.Title(c));
    }
    header.emplace_back(Text(TextId::ReportColumnMark));
    // One pass for every row in both layouts, its times in the report's form.
    const std::unique_ptr<ListSource::RowPass> pass = data.BeginRows(kIsoTimeFormat);
    // Formats one row on demand through the single row pass and appends its mark text. Table calls
    // it per row, so rows are not kept in memory.
    auto cells = [&pass, &marks, columns](int r) {
        std::vector<std::string> row;
        pass->Fill(r, row);
        row.push_back(marks.Of(r, columns));
        return row;
    };
    // The columns are sized by each one's longest cell: digits share one
    // width, so the longest text is the widest.
    std::vector<std::string> longest = header;
    // Every row is formatted here once just to measure, before Table formats it again to draw; the
    // comparison is by byte length.
    for (int r = 0; r < data.RowCount(); ++r) {
        const std::vector<std::string> row = cells(r);
        for (std::size_t c = 0; c < row.size() && c < longest.size(); ++c) {
            if (row[c].size() > longest[c].size()) {
                longest[c] = row[c];
            }
        }
    }
    std::vector<std::vector<QString>> texts;
    for (std::size_t c = 0; c < header.size(); ++c) {
        // FitTable gets, per column, the header and the longest cell.
        texts.push_back({ToQString(header[c]), ToQString(longest[c])});
    }
    // A page is broken unless one is already fresh, so the list never begins part way down a page.
    if (!pager.AtTop()) {
        pager.Break();
    }
    TableStyle style;
    style.fixedRows = true;
    style.fixedRowHeight = kSampleRowHeight;
    Table(
        pager, std::string(Text(TextId::ReportSampleList)), header, FitTable(texts, pager.Width()),
        data.RowCount(), cells, [&marks, columns](int r) { return !marks.Of(r, columns).empty(); },
        style);
}

// The signatures made on the record, each wrapped within the page's width.
void ElectronicSignatures(Pager& pager, const std::vector<std::string>& lines)
{
    const QFont title = ReportFont(kBodySize + 1, true);
    const QFont body = ReportFont(kBodySize, false);
    const QFontMetricsF metrics(body);
    // Starts with 30 points for the title line; each signature adds its wrapped height plus 6
    // points of gap.
    qreal height = 30;
    std::vector<QRectF> boxes;
    for (const std::string& line : lines) {
        // The near-unbounded height lets the bounding rectangle give the full wrapped height of
        // the line at the text width.
        boxes.push_back(metrics.boundingRect(QRectF(0, 0, pager.Width(), 1e6), Qt::TextWordWrap,
                                             QString::fromStdString(line)));
        height += boxes.back().height() + 6;
    }
    // The whole block, title and every signature, is kept together on one page. If taller than a
    // page, it simply starts on a new one.
    pager.Need(height);
    if (QPainter* p = pager.Painter()) {
        p->setFont(title);
        p->setPen(Qt::black);
        p->drawText(QRectF(pager.Left(), pager.Y(), pager.Width(), 24),
                    Qt::AlignLeft | Qt::AlignBottom | Qt::TextDontClip,
                    QText(TextId::ReportElectronicSignatures));
    }
    // The title sits in a 24-point box aligned to its bottom, and the block advances 30 points so
    // a 6-point gap remains below it.
    pager.Advance(30);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (QPainter* p = pager.Painter()) {
            p->setFont(body);
            p->drawText(QRectF(pager.Left(), pager.Y(), pager.Width(), boxes[i].height()),
                        Qt::AlignLeft | Qt::TextWordWrap, QString::fromStdString(lines[i]));
        }
        pager.Advance(boxes[i].height() + 6);
    }
}

// Electronic signatures, when any were given, take the place of the hand-signing lines; the two
// never appear together.
void Signature(Pager& pager, const std::vector<std::string>& signatures)
{
    if (!signatures.empty()) {
        ElectronicSignatures(pager, signatures);
        return;
    }
    SignatureLines(pager);
}

// One pass over the whole report; returns the pages it took.
int Lay(Pager& pager, const ReportRequest& request, const ReportContent& content)
{
    Header(pager, content);
    Verdict(pager, content);
    // With no samples in range there is no chart or statistics: each heading is kept with 12
    // points over a note that the range is empty.
    if (request.session->Stats().samples == 0) {
        for (const TextId section : {TextId::ReportChart, TextId::ReportStatistics}) {
            Section(pager, std::string(Text(section)), 12);
            Note(pager, TextId::ReportRangeEmpty);
        }
    } else {
        // Where the chart cannot follow the verdict on its page, the figures
        // come first, so the cover page is not left half empty.
        ChartBlock chart(request, pager.Width());
        // Chart first when at least its shrunk height fits below the verdict; otherwise the tables
        // fill the cover page and the chart follows.
        if (pager.Fits(chart.LeastHeight())) {
            chart.Lay(pager, content);
            Figures(pager, content);
        } else {
            Figures(pager, content);
            chart.Lay(pager, content);
        }
    }
    PlainTable(pager, std::string(Text(TextId::ReportParameters)), content.parameters);
    // A cancel seen by the pager skips the sample list, the longest part, though the signature
    // block and footer are still laid out.
    if (request.withSamples && !pager.Cancelled() && request.session->Stats().samples > 0) {
        SampleList(pager, *request.session);
    }
    Signature(pager, request.signatures);
    // The footer of every earlier page is drawn by Pager on each break; this draws the last one.
    // The page number reached is the count.
    pager.Finish();
    return pager.Page();
}

} // namespace

// The Chinese edition is always A4; otherwise only a US or Canadian territory gives Letter.
ReportPaper DefaultPaper(Edition edition, const QLocale& locale)
{
    if (edition == Edition::Chinese) {
        return ReportPaper::A4;
    }
    const QLocale::Territory t = locale.territory();
    return t == QLocale::UnitedStates || t == QLocale::Canada ? ReportPaper::Letter
                                                              : ReportPaper::A4;
}

// Fixed-height rows, so the count follows from the page. A4: 842 − 40 − 28 − 40 = 734 usable, (734
// − 22 − 11 + 0.01) / 11 = 63.7 gives 63. Letter: (684 − 33 + 0.01) / 11 gives 59.
int SampleRowsPerPage(ReportPaper paper)
{
    const QSizeF page = PageSizePoints(paper);
    const qreal usable = page.height() - kMargin - kFooterHeight - kMargin;
    // A section heading and one row's height are set aside before dividing; the 0.01 absorbs
    // rounding so an exact fit still counts.
    return static_cast<int>((usable - kSectionHeight - kSampleRowHeight + 0.01) / kSampleRowHeight);
}

ReportResult PaintReport(QPagedPaintDevice& device, const ReportRequest& request,
                         const ReportProgress& progress)
{
    ReportResult result;
    // Without a session the result is left default: zero pages, not painted and not cancelled.
    if (request.session == nullptr) {
        return result;
    }
    // Built once and shared by both layout passes, so counting and painting see the same texts.
    const ReportContent content =
        BuildReportContent(request.session->Browser(), request.session->Stats(), request.source);
    return PaintPages(device, request.paper, IsoLocalTimeWithOffset(request.source.madeAt),
                      progress, [&](Pager& pager) { return Lay(pager, request, content); });
}
