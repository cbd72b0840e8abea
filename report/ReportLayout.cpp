/*
 * Lays report content out on a paged device in points and paints it. PaintPages runs the same
 * layout callback twice: first with a Pager that has no painter, only to count pages, then with a
 * painter, so each footer can print "page n of N". Pager holds the vertical position, breaks
 * pages, paints footers and reports progress, which can cancel the run. Section, Paragraph, Table,
 * TitleAndFields and SignatureLines advance the pager by the same amounts whether or not they
 * paint, which keeps the two passes' page breaks in step. FitTable picks a table's font size and
 * column widths.
 */
#include "report/ReportLayout.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "qtcommon/QtText.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <numeric>

namespace report_layout {

namespace {

// Measured widths get this much slack: the PDF's glyph advances and the
// screen font's metrics differ by a hair, and a hair is enough to clip.
constexpr qreal kSlack = 1.04;

// Font advance inflated by kSlack, so a 100-unit text counts as 104.
qreal TextWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text) * kSlack;
}

// Words are split on spaces only; the widest one is the least a wrapped column can be without
// breaking inside a word.
qreal LongestWord(const QString& text, const QFont& font)
{
    qreal widest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        widest = std::max(widest, TextWidth(word, font));
    }
    return widest;
}

// Lines of each cell of one row; `lines` is the largest cell's line count, at least 1.
struct RowLines
{
    std::vector<QStringList> cells;
    int lines = 1;
};

// One cell per column width: missing cells are blank and cells beyond the widths are dropped.
// Wrapping uses the width minus padding on both sides; without wrapping each cell stays one line.
RowLines Wrap(const std::vector<std::string>& cells, const std::vector<qreal>& widths,
              const QFont& font, bool wrap)
{
    RowLines row;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const QString text = i < cells.size() ? ToQString(cells[i]) : QString();
        row.cells.push_back(wrap ? WrapLines(text, font, widths[i] - 2 * kCellPad)
                                 : QStringList{text});
        row.lines = std::max(row.lines, static_cast<int>(row.cells.back().size()));
    }
    return row;
}

} // namespace

// The pixel size equals `points` because pages are painted in a coordinate system scaled to
// points. The families are tried in order, with a sans-serif hint behind them.
QFont ReportFont(int points, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(points);
    font.setBold(bold);
    // Any spacing turns off ligatures, so "file" reads back, and is found, as
    // four letters rather than an "fi" glyph.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    return font;
}

// Rounded up so rows sit on whole units: a font height of 9.3 gives ceil(10.3) = 11.
qreal LineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height() + 1);
}

// Empty text gives one empty line, so a blank cell still takes one line of height.
QStringList WrapLines(const QString& text, const QFont& font, qreal width)
{
    if (text.isEmpty()) {
        return {QString()};
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // The layout's widths are the font's own; the slack keeps a line that
    // fits here from overrunning its column in the PDF.
    const qreal usable = std::max<qreal>(width / kSlack, 1);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(usable);
        // Trimmed so the space at a break does not start or end a line.
        lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
        if (line.textLength() == 0) {
            break; // no progress: never loop on a glyph wider than the line
        }
    }
    layout.endLayout();
    // Falls back to the whole text as one line if the layout made no lines.
    return lines.isEmpty() ? QStringList{text} : lines;
}

// Announces the first page at once; later pages are announced by Break.
Pager::Pager(QPainter* painter, QPagedPaintDevice* device, QSizeF page, int pages,
             std::string madeAt, const ReportProgress& progress)
    : m_painter(painter), m_device(device), m_page(page), m_pages(pages),
      m_madeAt(std::move(madeAt)), m_progress(progress)
{
    Announce();
}

// Breaks only when the height does not fit and something is already on this page, so a block
// taller than a page starts at the top instead of breaking again and again.
void Pager::Need(qreal height)
{
    if (!Fits(height) && !AtTop()) {
        Break();
    }
}

// The footer belongs to the page being closed, so it is drawn before the new page. The counting
// pass has no painter and only counts.
void Pager::Break()
{
    Footer();
    if (m_painter != nullptr) {
        m_device->newPage();
    }
    ++m_pageNumber;
    m_y = kMargin;
    Announce();
}

// Only the painting pass reports progress; a progress callback that returns false marks the run
// cancelled, and Table stops its rows on that flag.
void Pager::Announce()
{
    if (m_painter != nullptr && m_progress && !m_progress(m_pageNumber, m_pages)) {
        m_cancelled = true;
    }
}

// A grey rule across the middle of the footer band, then "page n of N" on the right. The making
// time takes the remaining width on the left and wraps rather than running under the page number.
void Pager::Footer()
{
    if (m_painter == nullptr) {
        return;
    }
    QPainter& p = *m_painter;
    const qreal y = m_page.height() - kMargin - kFooterHeight / 2;
    p.setPen(QPen(Qt::gray, 0.5));
    p.drawLine(QPointF(Left(), y), QPointF(Left() + Width(), y));
    p.setPen(Qt::black);
    p.setFont(ReportFont(7));
    const QRectF line(Left(), y + 2, Width(), kFooterHeight / 2);
    const QString page =
        ToQString(FormatPrintf(Text(TextId::ReportPageOf).data(), m_pageNumber, m_pages));
    p.drawText(line, Qt::AlignRight | Qt::AlignTop, page);
    const qreal pageWidth = TextWidth(page, p.font()) + 12;
    p.drawText(QRectF(line.left(), line.top(), line.width() - pageWidth, line.height()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               ToQString(FormatPrintf(Text(TextId::ReportMadeAt).data(), m_madeAt.c_str())));
}

// `keepWith` is the height of what must follow the heading, so the heading never stays alone at
// the foot of a page.
void Section(Pager& pager, const std::string& title, qreal keepWith)
{
    pager.Need(kSectionHeight + keepWith);
    if (QPainter* p = pager.Painter()) {
        p->setFont(ReportFont(11, true));
        p->setPen(Qt::black);
        p->drawText(QRectF(pager.Left(), pager.Y() + 4, pager.Width(), kSectionHeight - 4),
                    Qt::AlignLeft | Qt::AlignVCenter, ToQString(title));
    }
    pager.Advance(kSectionHeight);
}

void Paragraph(Pager& pager, const std::string& text, const QFont& font)
{
    const qreal lineHeight = LineHeight(font);
    // Each wrapped line is checked on its own, so a long paragraph may continue on the next page.
    for (const QString& line : WrapLines(ToQString(text), font, pager.Width())) {
        pager.Need(lineHeight);
        if (QPainter* p = pager.Painter()) {
            p->setFont(font);
            p->setPen(Qt::black);
            p->drawText(QRectF(pager.Left(), pager.Y(), pager.Width(), lineHeight),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, line);
        }
        pager.Advance(lineHeight);
    }
}

// `texts` holds one vector per column, header included. The first pass tries bold 7 and then 6 at
// natural one-line widths. If neither fits, cells wrap at 6: every column gets its longest word,
// capped at an equal share, and the rest of the width goes to the columns whose full text wants
// more.
TableFit FitTable(const std::vector<std::vector<QString>>& texts, qreal width)
{
    const std::size_t columns = texts.size();
    TableFit fit;
    if (columns == 0) {
        return fit;
    }
    auto natural = [&texts](const QFont& font) {
        std::vector<qreal> widths;
        for (const std::vector<QString>& column : texts) {
            qreal w = 0;
            for (const QString& text : column) {
                w = std::max(w, TextWidth(text, font));
            }
            widths.push_back(w + 2 * kCellPad + 1);
        }
        return widths;
    };
    // Spreads the width left over by `widths` in proportion to `weights`, or equally when all
    // weights are zero. Natural widths 100 and 200 in a width of 450 leave 150, which becomes 50
    // and 100, giving 150 and 300.
    auto share = [width](std::vector<qreal> widths, const std::vector<qreal>& weights) {
        const qreal used = std::accumulate(widths.begin(), widths.end(), qreal(0));
        const qreal weight = std::accumulate(weights.begin(), weights.end(), qreal(0));
        for (std::size_t i = 0; i < widths.size(); ++i) {
            widths[i] += weight > 0 ? (width - used) * weights[i] / weight
                                    : (width - used) / static_cast<qreal>(widths.size());
        }
        return widths;
    };
    // The largest face at which every cell fits on one line.
    for (const int points : {7, 6}) {
        const std::vector<qreal> widths = natural(ReportFont(points, true));
        if (std::accumulate(widths.begin(), widths.end(), qreal(0)) <= width) {
            fit.points = points;
            fit.widths = share(widths, widths);
            return fit;
        }
    }
    // Wrapped cells: every column gets its longest word, the rest goes to
    // the columns that want more; words wider than that break anywhere.
    fit.points = 6;
    const QFont font = ReportFont(fit.points, true);
    std::vector<qreal> full = natural(font);
    std::vector<qreal> least;
    for (const std::vector<QString>& column : texts) {
        qreal w = 0;
        for (const QString& text : column) {
            w = std::max(w, LongestWord(text, font));
        }
        // The cap at an equal share keeps one long word from taking the table; such words break
        // anywhere in WrapLines.
        least.push_back(std::min(w + 2 * kCellPad + 1, width / static_cast<qreal>(columns)));
    }
    const qreal leastSum = std::accumulate(least.begin(), least.end(), qreal(0));
    // When even the longest words do not fit, the whole width is divided in proportion to those
    // least widths.
    if (leastSum >= width) {
        fit.widths = share(std::vector<qreal>(columns, 0), least);
        return fit;
    }
    std::vector<qreal> want;
    for (std::size_t i = 0; i < columns; ++i) {
        want.push_back(std::max<qreal>(full[i] - least[i], 0));
    }
    // Width 300 with least 50 and 50 and full 250 and 100: want is 200 and 50, the 200 left over
    // splits 160 and 40, giving 210 and 90.
    fit.widths = share(least, want);
    return fit;
}

// Turns rows into columns with the header text first; there are only as many columns as header
// cells, and extra row cells are ignored.
TableFit FitTableOf(const ReportTable& table, qreal width)
{
    std::vector<std::vector<QString>> texts(table.header.size());
    for (std::size_t c = 0; c < table.header.size(); ++c) {
        texts[c].push_back(ToQString(table.header[c]));
        for (const std::vector<std::string>& row : table.rows) {
            if (c < row.size()) {
                texts[c].push_back(ToQString(row[c]));
            }
        }
    }
    return FitTable(texts, width);
}

// Paints a table from the left edge, with column edges taken from the fitted widths. Rows come
// from `cells` by index, and those for which `bold` holds use the bold face. Fixed-row style gives
// every row the same height and one unwrapped line; otherwise rows wrap, and a row taller than a
// page continues line by line. On each new page the title and header row repeat.
void Table(Pager& pager, const std::string& title, const std::vector<std::string>& header,
           const TableFit& fit, int rows, const std::function<std::vector<std::string>(int)>& cells,
           const std::function<bool(int)>& bold, const TableStyle& style)
{
    const QFont headFont = ReportFont(fit.points, true);
    const QFont bodyFont = ReportFont(fit.points);
    const QFont markFont = ReportFont(fit.points, true);
    const qreal lineHeight = LineHeight(bodyFont);
    std::vector<qreal> edges{pager.Left()};
    for (const qreal w : fit.widths) {
        edges.push_back(edges.back() + w);
    }
    const RowLines head = Wrap(header, fit.widths, headFont, true);
    // A one-line header of a fixed-row list keeps the rows' pitch, so the
    // rows per page stay what SampleRowsPerPage says.
    const bool flatHead = style.fixedRows && head.lines == 1;
    const qreal headHeight =
        flatHead ? style.fixedRowHeight : head.lines * lineHeight + 2 * kCellPad;
    auto rowHeight = [&](const RowLines& row) {
        return style.fixedRows ? style.fixedRowHeight : row.lines * lineHeight + 2 * kCellPad;
    };
    auto wrapRow = [&](int r) {
        // In the counting pass a fixed-row table fetches no texts, because its height does not
        // depend on them.
        if (style.fixedRows && pager.Painter() == nullptr) {
            return RowLines{}; // the count needs no texts: every row is one line
        }
        return Wrap(cells(r), fit.widths, bold && bold(r) ? markFont : bodyFont, !style.fixedRows);
    };
    // The line `k` of every cell of a row, at the pager's line.
    auto paintLine = [&](const RowLines& row, int k, const QFont& font, qreal height) {
        if (QPainter* p = pager.Painter()) {
            p->setFont(font);
            p->setPen(Qt::black);
            for (std::size_t i = 0; i < row.cells.size(); ++i) {
                if (k < row.cells[i].size()) {
                    p->drawText(QRectF(edges[i] + kCellPad, pager.Y(), fit.widths[i] - 2 * kCellPad,
                                       height),
                                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
                                    Qt::TextDontClip,
                                row.cells[i][k]);
                }
            }
        }
        pager.Advance(height);
    };
    auto rule = [&] {
        if (QPainter* p = pager.Painter()) {
            p->setPen(QPen(QColor(190, 190, 190), 0.5));
            p->drawLine(QPointF(edges.front(), pager.Y()), QPointF(edges.back(), pager.Y()));
        }
    };
    auto headerRow = [&](bool repeat) {
        if (repeat && !title.empty()) {
            Section(pager, title, 0); // the heading repeats with the header row
        }
        if (QPainter* p = pager.Painter()) {
            p->fillRect(QRectF(edges.front(), pager.Y(), edges.back() - edges.front(), headHeight),
                        QColor(225, 225, 225));
        }
        if (flatHead) {
            paintLine(head, 0, headFont, headHeight);
        } else {
            pager.Advance(kCellPad);
            for (int k = 0; k < head.lines; ++k) {
                paintLine(head, k, headFont, lineHeight);
            }
            pager.Advance(kCellPad);
        }
        rule();
    };

    // The heading, the header row and the first three rows stay together.
    qreal keep = headHeight;
    // With fixed rows the first rows' heights are known without calling `cells`.
    for (int r = 0; r < std::min(rows, 3); ++r) {
        keep += style.fixedRows ? style.fixedRowHeight
                                : rowHeight(Wrap(cells(r), fit.widths, bodyFont, true));
    }
    if (title.empty()) {
        pager.Need(keep);
    } else {
        Section(pager, title, keep);
    }
    headerRow(false);
    for (int r = 0; r < rows && !pager.Cancelled(); ++r) {
        const RowLines row = wrapRow(r);
        const QFont& font = bold && bold(r) ? markFont : bodyFont;
        const qreal height = rowHeight(row);
        // A row that does not fit starts a new page with the heading and header row repeated.
        if (!pager.Fits(height)) {
            pager.Break();
            headerRow(true);
        }
        if (style.fixedRows) {
            paintLine(row, 0, font, height);
        } else {
            // A row taller than a page goes on line by line.
            pager.Advance(kCellPad);
            for (int k = 0; k < row.lines; ++k) {
                if (!pager.Fits(lineHeight + kCellPad)) {
                    pager.Break();
                    headerRow(true);
                }
                paintLine(row, k, font, lineHeight);
            }
            pager.Advance(kCellPad);
        }
        rule();
    }
}

// Room between a header field's label and its value, in points.
constexpr qreal kFieldGap = 8;

// A title paragraph with a rule below it, then two columns of label and value. The label column is
// the widest label with 4% slack plus kFieldGap, capped at a third of the page width.
void TitleAndFields(Pager& pager, const std::string& title, const std::vector<ReportField>& fields)
{
    Paragraph(pager, title, ReportFont(kTitleSize, true));
    if (QPainter* p = pager.Painter()) {
        p->setPen(QPen(Qt::black, 1));
        p->drawLine(QPointF(pager.Left(), pager.Y() + 2),
                    QPointF(pager.Left() + pager.Width(), pager.Y() + 2));
    }
    pager.Advance(8);

    const QFont labelFont = ReportFont(kBodySize, true);
    const QFont valueFont = ReportFont(kBodySize);
    const qreal line = LineHeight(valueFont);
    qreal labelWidth = 0;
    for (const ReportField& field : fields) {
        labelWidth = std::max(
            labelWidth, QFontMetricsF(labelFont).horizontalAdvance(ToQString(field.label)) * 1.04);
    }
    labelWidth = std::min(labelWidth + kFieldGap, pager.Width() / 3);
    const qreal valueWidth = pager.Width() - labelWidth;
    for (const ReportField& field : fields) {
        const QStringList labels = WrapLines(ToQString(field.label), labelFont, labelWidth - 4);
        const QStringList values = WrapLines(ToQString(field.value), valueFont, valueWidth);
        const int lines = static_cast<int>(std::max(labels.size(), values.size()));
        // A field stays whole on its page unless it is taller than a page.
        pager.Need(std::min<qreal>(lines * line, 10 * line));
        for (int k = 0; k < lines; ++k) {
            pager.Need(line);
            if (QPainter* p = pager.Painter()) {
                p->setPen(Qt::black);
                const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip;
                if (k < labels.size()) {
                    p->setFont(labelFont);
                    p->drawText(QRectF(pager.Left(), pager.Y(), labelWidth, line), flags,
                                labels[k]);
                }
                if (k < values.size()) {
                    p->setFont(valueFont);
                    p->drawText(QRectF(pager.Left() + labelWidth, pager.Y(), valueWidth, line),
                                flags, values[k]);
                }
            }
            pager.Advance(line);
        }
    }
}

// Height of the signature block, in points.
constexpr qreal kSignatureHeight = 110;

void SignatureLines(Pager& pager)
{
    pager.Need(kSignatureHeight);
    pager.Advance(kSignatureHeight - 3 * 30);
    const QFont font = ReportFont(kBodySize + 1, true);
    qreal labelWidth = 0;
    const TextId ids[] = {TextId::ReportReviewedBy, TextId::ReportDate, TextId::ReportSignature};
    for (const TextId id : ids) {
        labelWidth = std::max(labelWidth, QFontMetricsF(font).horizontalAdvance(QText(id)));
    }
    labelWidth += 12;
    for (const TextId id : ids) {
        if (QPainter* p = pager.Painter()) {
            p->setFont(font);
            p->setPen(Qt::black);
            p->drawText(QRectF(pager.Left(), pager.Y(), labelWidth, 24),
                        Qt::AlignLeft | Qt::AlignBottom | Qt::TextDontClip, QText(id));
            p->setPen(QPen(Qt::black, 0.6));
            p->drawLine(QPointF(pager.Left() + labelWidth, pager.Y() + 22),
                        QPointF(pager.Left() + labelWidth + 250, pager.Y() + 22));
        }
        pager.Advance(30);
    }
}

// Page sizes in points at 72 per inch: Letter is 8.5 x 11 in, A4 is 210 x 297 mm.
QSizeF PageSizePoints(ReportPaper paper)
{
    return paper == ReportPaper::Letter ? QSizeF(612, 792) : QSizeF(595, 842);
}

QPageSize QtPageSize(ReportPaper paper)
{
    return QPageSize(paper == ReportPaper::Letter ? QPageSize::Letter : QPageSize::A4);
}

// Zero margins, so the layout owns the whole page. The counting pass has no painter and reports no
// progress; it returns the page total used by the second pass. If the painter cannot begin, the
// result stays at its defaults with `painted` false.
ReportResult PaintPages(QPagedPaintDevice& device, ReportPaper paper, const std::string& madeAt,
                        const ReportProgress& progress, const std::function<int(Pager&)>& lay)
{
    ReportResult result;
    device.setPageLayout(QPageLayout(QtPageSize(paper), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    const QSizeF page = PageSizePoints(paper);
    Pager counter(nullptr, &device, page, 0, madeAt, progress);
    const int pages = lay(counter);

    QPainter painter;
    if (!painter.begin(&device)) {
        return result;
    }
    result.painted = true;
    // Maps points to device pixels, for example 1200 dpi scales by 1200 / 72.
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    Pager pager(&painter, &device, page, pages, madeAt, progress);
    result.pages = lay(pager);
    result.cancelled = pager.Cancelled();
    painter.end();
    return result;
}

// A stored table fitted to the page width in the default style; rows are fetched by index.
void PlainTable(Pager& pager, const std::string& title, const ReportTable& table,
                const std::function<bool(int)>& bold)
{
    Table(
        pager, title, table.header, FitTableOf(table, pager.Width()),
        static_cast<int>(table.rows.size()),
        [&table](int r) { return table.rows[static_cast<std::size_t>(r)]; }, bold, TableStyle{});
}

} // namespace report_layout
