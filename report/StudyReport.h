#pragma once

#include "report/ReportPdf.h"
#include "report/RunReport.h"
#include "study/Study.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QPagedPaintDevice;

// One record file of a study as the report's header lists it.
struct StudyReportFile
{
    std::string name;   // the file's name, no folder
    std::string sha256; // 64 lower-case hex digits
};

struct StudyReportRequest
{
    const Study* study = nullptr;       // read during the call only
    std::string name;                   // the study's name; empty: the channel and period say it
    std::vector<StudyReportFile> files; // one per logger, in the study's order
    std::int64_t madeAt = 0;            // seconds since 1970 UTC
    ReportPaper paper = ReportPaper::A4;
};

// The files of a study with their SHA-256, read from disk.
std::vector<StudyReportFile> StudyReportFiles(const Study& study);

// Paints the study report on the device: the header (name, period, channel,
// unit, limits, time zone, loggers, each file with its SHA-256), the overlay
// and envelope charts, the per-logger table, the summary with the verdict and
// the signature block, with "Page n of m" on every page. GUI thread only
// (fonts); a QGuiApplication must exist.
ReportResult PaintStudyReport(QPagedPaintDevice& device, const StudyReportRequest& request);

// The report as a PDF replacing `target` through AtomicFile: on failure the
// target is left as it was and no partial file remains.
PdfWriteResult WriteStudyReportPdf(const std::filesystem::path& target,
                                   const StudyReportRequest& request);
