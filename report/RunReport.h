#pragma once

#include "analysis/RunStats.h"
#include "display/DisplayChannels.h"
#include "model/Texts.h"
#include "report/ReportContent.h"

#include <QLocale>
#include <array>
#include <functional>

class QPagedPaintDevice;
class RecordSession;

enum class ReportPaper
{
    A4,     // 595 x 842 pt
    Letter, // 612 x 792 pt
};

// Letter where the locale's territory is the US or Canada, A4 elsewhere and
// always in the Chinese edition.
ReportPaper DefaultPaper(Edition edition, const QLocale& locale);

// Rows of the sample list on each of its pages but the last, for the paper.
int SampleRowsPerPage(ReportPaper paper);

struct ReportRequest
{
    // The record with its range and statistics; read during the call only.
    const RecordSession* session = nullptr;
    ReportSource source;
    ReportPaper paper = ReportPaper::A4;
    bool withSamples = false;
    std::array<bool, kDisplayChannels> boxes{true, true, true, true,
                                             true, true, true, true}; // channels on the chart
    // The record's valid electronic signatures, one line each ("Approved by
    // Jane Doe, 2026-12-15 10:42 UTC+01:00, key 3F2A…"): they fill the
    // signature block; without any it keeps its lines to sign by hand.
    std::vector<std::string> signatures;
};

// Called before each page is painted with (page, pages); false cancels.
using ReportProgress = std::function<bool(int page, int pages)>;

struct ReportResult
{
    int pages = 0;
    bool cancelled = false;
    bool painted = false; // false: painting could not start on the device
};

// Sets the device's page size (no margins: the report keeps its own) and
// paints the whole report on it: page 1 the header and chart, then the
// statistics, excursion and parameter tables, the optional sample list with
// its header on every page, a footer on every page and the signature block
// on the last. Sample rows are formatted page by page, so memory stays flat
// in the number of pages. GUI thread only (fonts); a QGuiApplication must exist.
ReportResult PaintReport(QPagedPaintDevice& device, const ReportRequest& request,
                         const ReportProgress& progress = {});
