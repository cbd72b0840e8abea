/*
 * Builds the study report page by page through a Pager. PaintStudyReport computes the header
 * fields and the study's envelope once, then passes Lay to PaintPages. Lay runs the sections in a
 * fixed order: header, files table, verdict, overlay chart, envelope chart, logger table, summary
 * and signature lines. Each section asks for room with Section or Need, paints only when the pager
 * hands out a painter, and then advances by the same height. Because of this, page breaks come out
 * the same whether or not anything is drawn.
 */
#include "report/StudyReport.h"

#include "model/TextFormat.h"
#include "model/TimeText.h"
#include "qtcommon/QtText.h"
#include "report/ReportChart.h"
#include "report/ReportLayout.h"
#include "report/StudyChart.h"
#include "study/StudyTable.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace {

using namespace report_layout;

// Height of each chart's plot in page units; the legend is measured separately and placed below
// it.
constexpr qreal kChartHeight = 250;

// Copies a stats table's header and rows unchanged and gives every column the same width weight.
ReportTable TableOf(const StatsTable& table)
{
    ReportTable out;
    out.header = table.header;
    out.rows = table.rows;
    out.weights.assign(table.header.size(), 1);
    return out;
}

std::vector<ReportField> HeaderFields(const StudyReportRequest& request)
{
    // The study pointer must be non-null; PaintStudyReport returns early before reaching here when
    // it is null.
    const Study& s = *request.study;
    std::vector<ReportField> fields;
    auto field = [&fields](TextId id, std::string value) {
        fields.push_back({std::string(Text(id)), std::move(value)});
    };
    // Without a name of its own the study is named by what it compares.
    field(TextId::StudyReportName, request.name.empty() ? StudyHeaderLine(s) : request.name);
    field(TextId::StudyReportPeriod,
          FormatPrintf(Text(TextId::StudyReportPeriodText).data(), IsoLocalTimeText(s.from).c_str(),
                       IsoLocalTimeText(s.to).c_str()));
    field(TextId::StudyReportChannel, s.channelName);
    field(TextId::StudyReportUnit, s.unit);
    // The label before the first colon and the one character after it are cut off, so only the
    // limits themselves fill the field; an empty line shows the no-limits text instead.
    const std::string limits = StudyLimitsLine(s);
    field(TextId::StudyReportLimits, limits.empty() ? std::string(Text(TextId::StudyNoLimits))
                                                    : limits.substr(limits.find(':') + 2));
    field(TextId::ReportTimeZone, TimeZoneText(s.from));
    field(TextId::StudyReportLoggers, std::to_string(s.loggers.size()));
    return fields;
}

// Which file each logger's figures come from, with its hash: the logger
// table then names loggers by position alone.
ReportTable FilesTable(const StudyReportRequest& request)
{
    const Study& s = *request.study;
    ReportTable table;
    table.header = {std::string(Text(TextId::StudyColumnLabel)),
                    std::string(Text(TextId::StudyColumnFile)),
                    std::string(Text(TextId::StudyColumnSerial)), "SHA-256"};
    table.weights = {2, 2, 1, 4};
    // Rows stop at the shorter of the files list and the logger list, so surplus entries on either
    // side are left out.
    for (std::size_t i = 0; i < request.files.size() && i < s.loggers.size(); ++i) {
        table.rows.push_back({s.loggers[i].label, request.files[i].name, s.loggers[i].serial,
                              request.files[i].sha256});
    }
    return table;
}

// The logger table without the file and serial columns the files table shows.
ReportTable LoggersTable(const Study& study)
{
    const StatsTable full = BuildLoggerTable(study);
    auto shorter = [](std::vector<std::string> cells) {
        // The later column is erased first so that index 1 still names the file column; erasing
        // index 1 first would shift the serial down to index 2.
        cells.erase(cells.begin() + 3); // serial
        cells.erase(cells.begin() + 1); // file
        return cells;
    };
    ReportTable table;
    table.header = shorter(full.header);
    for (const auto& row : full.rows) {
        table.rows.push_back(shorter(row));
    }
    table.weights.assign(table.header.size(), 1);
    return table;
}

void Header(Pager& pager, const std::vector<ReportField>& fields)
{
    TitleAndFields(pager, std::string(Text(TextId::StudyReportTitle)), fields);
}

void Verdict(Pager& pager, const Study& study)
{
    const QFont font = ReportFont(kVerdictSize, true);
    const qreal line = LineHeight(font);
    Section(pager, std::string(Text(TextId::ReportVerdict)), line);
    pager.Need(line);
    if (QPainter* p = pager.Painter()) {
        const std::optional<bool> pass = study.summary.pass;
        p->setFont(font);
        // An unknown verdict (no value) is black, a pass green and a fail red.
        p->setPen(!pass ? QColor(Qt::black) : *pass ? QColor(0, 110, 0) : QColor(180, 0, 0));
        p->drawText(QRectF(pager.Left(), pager.Y(), pager.Width(), line),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                    ToQString(StudyVerdictText(study)));
    }
    pager.Advance(line);
}

// One entry per logger in study order, using the same colour and pen style the chart uses for
// index i. Dash and dot map to the chart's styles, and any other pen maps to solid.
std::vector<LegendEntry> OverlayLegend(const Study& study)
{
    std::vector<LegendEntry> entries;
    for (std::size_t i = 0; i < study.loggers.size(); ++i) {
        const QColor c = StudyColour(static_cast<int>(i));
        const Qt::PenStyle pen = StudyPenStyle(static_cast<int>(i));
        entries.push_back({LegendEntry::Kind::Curve, study.loggers[i].label,
                           ChartRgb(c.red(), c.green(), c.blue()),
                           pen == Qt::DashLine  ? ChartPenStyle::Dash
                           : pen == Qt::DotLine ? ChartPenStyle::Dot
                                                : ChartPenStyle::Solid});
    }
    return entries;
}

std::vector<LegendEntry> EnvelopeLegend()
{
    return {{LegendEntry::Kind::Curve, std::string(Text(TextId::StudyReportMean)),
             ChartRgb(20, 40, 120), ChartPenStyle::Solid},
            {LegendEntry::Kind::Band, std::string(Text(TextId::StudyReportBand)),
             ChartRgb(120, 160, 220), ChartPenStyle::Solid}};
}

// Adds an entry only for a limit the study sets, low before high, each labelled with its formatted
// value and unit.
void AddLimitEntries(const Study& study, std::vector<LegendEntry>& entries)
{
    if (study.low) {
        entries.push_back({LegendEntry::Kind::Limit,
                           std::string(Text(TextId::StudyReportLowLimit)) + " " +
                               StudyValueText(study, *study.low) + " " + study.unit,
                           ChartRgb(0, 60, 200), ChartPenStyle::Dash});
    }
    if (study.high) {
        entries.push_back({LegendEntry::Kind::Limit,
                           std::string(Text(TextId::StudyReportHighLimit)) + " " +
                               StudyValueText(study, *study.high) + " " + study.unit,
                           ChartRgb(210, 0, 0), ChartPenStyle::Dash});
    }
}

void Chart(Pager& pager, const Study& study, StudyChartMode mode, const StudyEnvelope* envelope)
{
    const QFont legendFont = ReportFont(kBodySize - 1);
    std::vector<LegendEntry> legend =
        mode == StudyChartMode::Overlay ? OverlayLegend(study) : EnvelopeLegend();
    AddLimitEntries(study, legend);
    // With a null painter, PaintLegend only measures: it returns the height the entries need at
    // the page width. The 1-unit height of the rectangle plays no part.
    const qreal legendHeight =
        PaintLegend(nullptr, legendFont, QRectF(0, 0, pager.Width(), 1), legend);
    const TextId title =
        mode == StudyChartMode::Overlay ? TextId::StudyReportOverlay : TextId::StudyReportEnvelope;
    // The chart and legend heights are passed together as the room this section needs.
    Section(pager, std::string(Text(title)) + " — " + study.channelName + " (" + study.unit + ")",
            kChartHeight + legendHeight);
    if (QPainter* p = pager.Painter()) {
        // Only the mode differs from the defaults, so both charts use the print look, clock
        // alignment and the whole time axis.
        StudyChartOptions options;
        options.mode = mode;
        PaintStudyChart(*p, QRectF(pager.Left(), pager.Y(), pager.Width(), kChartHeight), study,
                        options, envelope);
    }
    pager.Advance(kChartHeight);
    // The legend asks for its own room again, so if it does not fit below the chart it can move to
    // a new page.
    pager.Need(legendHeight);
    if (QPainter* p = pager.Painter()) {
        PaintLegend(p, legendFont, QRectF(pager.Left(), pager.Y(), pager.Width(), legendHeight),
                    legend);
    }
    pager.Advance(legendHeight + 6);
}

int Lay(Pager& pager, const StudyReportRequest& request, const std::vector<ReportField>& fields,
        const StudyEnvelope& envelope)
{
    const Study& study = *request.study;
    Header(pager, fields);
    PlainTable(pager, std::string(Text(TextId::StudyReportFiles)), FilesTable(request));
    Verdict(pager, study);
    Chart(pager, study, StudyChartMode::Overlay, nullptr);
    Chart(pager, study, StudyChartMode::Envelope, &envelope);
    const ReportTable loggers = LoggersTable(study);
    // The hot and cold logger indices are -1 when the summary has none, which matches no row; the
    // predicate marks rows whose index equals either one.
    const int hot = study.summary.hot ? study.summary.hot->logger : -1;
    const int cold = study.summary.cold ? study.summary.cold->logger : -1;
    PlainTable(pager, std::string(Text(TextId::StudyReportLoggerTable)), loggers,
               [hot, cold](int r) { return r == hot || r == cold; });
    PlainTable(pager, std::string(Text(TextId::StudyReportSummary)),
               TableOf(BuildSummaryTable(study)));
    SignatureLines(pager);
    // Finish closes the last page, so the page count read next includes it.
    pager.Finish();
    return pager.Page();
}

} // namespace

// Each file name loses its folder and is paired with the SHA-256 of the file's contents. Order
// follows study.loggers, which FilesTable relies on when it pairs entries by index.
std::vector<StudyReportFile> StudyReportFiles(const Study& study)
{
    std::vector<StudyReportFile> files;
    for (const LoggerFigures& f : study.loggers) {
        files.push_back({std::filesystem::path(f.file).filename().string(), FileSha256(f.file)});
    }
    return files;
}

ReportResult PaintStudyReport(QPagedPaintDevice& device, const StudyReportRequest& request)
{
    ReportResult result;
    // With no study, a default result is returned and nothing is painted.
    if (request.study == nullptr) {
        return result;
    }
    const std::vector<ReportField> fields = HeaderFields(request);
    // Computed once here and captured by the layout lambda, so every call of Lay uses the same
    // envelope.
    const StudyEnvelope envelope = ComputeEnvelope(*request.study, false);
    // The lambda captures request, fields and envelope by reference; all three outlive the
    // PaintPages call.
    return PaintPages(device, request.paper, IsoLocalTimeWithOffset(request.madeAt), {},
                      [&](Pager& pager) { return Lay(pager, request, fields, envelope); });
}

PdfWriteResult WriteStudyReportPdf(const std::filesystem::path& target,
                                   const StudyReportRequest& request)
{
    return WritePdf(target, QText(TextId::StudyReportTitle),
                    [&](QPagedPaintDevice& device) { return PaintStudyReport(device, request); });
}
