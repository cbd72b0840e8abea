#pragma once

#include "report/RunReport.h"

#include <QFont>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;

// The run report's page machinery: the pager that breaks pages, text that
// wraps instead of being cut, and tables sized to their content. Units are
// points; everything runs on the GUI thread (fonts).
namespace report_layout {

inline constexpr qreal kMargin = 40;
inline constexpr qreal kFooterHeight = 28;
inline constexpr qreal kSectionHeight = 22;
inline constexpr qreal kCellPad = 2;

// The report's face at `points` (whole points: the PDF keeps pixel sizes).
// The Latin face comes first in both editions; Chinese falls through to the
// CJK face, which the PDF then embeds.
QFont ReportFont(int points, bool bold = false);
// The type sizes every report shares, in points.
inline constexpr int kTitleSize = 16;
inline constexpr int kBodySize = 8;
inline constexpr int kVerdictSize = 14;

// Line height of a wrapped text in `font`.
qreal LineHeight(const QFont& font);

// The lines `text` takes in `width`: broken between words, and inside a word
// only where the word alone is wider than the line. Never empty (an empty
// text is one empty line); nothing is left out.
QStringList WrapLines(const QString& text, const QFont& font, qreal width);

// Lays the report out from top to bottom, breaking pages where the next item
// does not fit. With no painter it only counts the pages, so the painting
// pass knows "of m" before its first footer.
class Pager
{
public:
    Pager(QPainter* painter, QPagedPaintDevice* device, QSizeF page, int pages, std::string madeAt,
          const ReportProgress& progress);

    QPainter* Painter() const { return m_painter; }
    qreal Left() const { return kMargin; }
    qreal Width() const { return m_page.width() - 2 * kMargin; }
    qreal Bottom() const { return m_page.height() - kMargin - kFooterHeight; }
    qreal Y() const { return m_y; }
    void Advance(qreal height) { m_y += height; }
    bool Fits(qreal height) const { return m_y + height <= Bottom() + 0.01; }
    bool AtTop() const { return m_y <= kMargin + 0.01; }
    int Page() const { return m_pageNumber; }
    bool Cancelled() const { return m_cancelled; }

    // A new page unless `height` still fits on this one (or this one is fresh).
    void Need(qreal height);
    void Break();
    // The last page's footer.
    void Finish() { Footer(); }

private:
    void Announce();
    void Footer();

    QPainter* m_painter;
    QPagedPaintDevice* m_device;
    QSizeF m_page;
    int m_pages;
    std::string m_madeAt;
    const ReportProgress& m_progress;
    qreal m_y = kMargin;
    int m_pageNumber = 1;
    bool m_cancelled = false;
};

// The paper's size in points, and as Qt names it.
QSizeF PageSizePoints(ReportPaper paper);
QPageSize QtPageSize(ReportPaper paper);

// A report's two passes over its pages on `device` (set to `paper`): `lay`
// runs first with no painter, to count the pages for "Page n of m", then
// paints; it returns the pages it took. Not painted when painting cannot
// start on the device; cancelled when `progress` said so.
ReportResult PaintPages(QPagedPaintDevice& device, ReportPaper paper, const std::string& madeAt,
                        const ReportProgress& progress, const std::function<int(Pager&)>& lay);

// A section heading kept on the page with the next `keepWith` points.
void Section(Pager& pager, const std::string& title, qreal keepWith);

// A paragraph that wraps at the text width, line by line across pages.
void Paragraph(Pager& pager, const std::string& text, const QFont& font);

// A report's title over a rule, then its header fields: bold labels in a
// column as wide as the widest (at most a third of the width), values
// wrapped beside them, each field kept whole on its page unless taller.
// The block a reviewer signs by hand at the foot of a report: "Reviewed by",
// "Date" and "Signature", each over a line, kept whole on one page.
void SignatureLines(Pager& pager);

void TitleAndFields(Pager& pager, const std::string& title, const std::vector<ReportField>& fields);

// Column widths and type size that show every cell whole: the cells' natural
// widths when they fit (spare width shared out), else a smaller face, else
// wrapped cells in columns no narrower than their longest word.
struct TableFit
{
    int points = 7;
    std::vector<qreal> widths; // one per column, summing to the width given
};
// `longest` gives each column's widest texts to measure (the header's and the cells').
TableFit FitTable(const std::vector<std::vector<QString>>& longest, qreal width);

struct TableStyle
{
    bool fixedRows = false; // one line per body row (the sample list): no wrap
    qreal fixedRowHeight = 11;
};

// A table whose header row repeats at the top of every page it runs onto,
// never split before its third row. `cells(r)` gives row r's texts,
// `bold(r)` whether the row is marked.
void Table(Pager& pager, const std::string& title, const std::vector<std::string>& header,
           const TableFit& fit, int rows, const std::function<std::vector<std::string>(int)>& cells,
           const std::function<bool(int)>& bold, const TableStyle& style);

// FitTable for a report table of ready texts.
TableFit FitTableOf(const ReportTable& table, qreal width);
// A titled table sized by FitTableOf; rows for which `bold` is true in bold.
void PlainTable(Pager& pager, const std::string& title, const ReportTable& table,
                const std::function<bool(int)>& bold = {});

} // namespace report_layout
