#pragma once

#include "model/AtomicFile.h"
#include "report/RunReport.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// SHA-256 of a file's bytes as 64 lower-case hex digits; empty when the file
// cannot be read.
std::string FileSha256(const std::filesystem::path& path);

struct PdfWriteResult
{
    WriteResult write; // why the file could not be replaced
    ReportResult report;
    bool Ok() const { return write && report.painted && !report.cancelled; }
};

// Paints the report into a PDF and replaces `target` with it through
// AtomicFile: on any failure or cancel the target is left as it was and no
// partial file remains. The PDF streams to the temporary page by page.
PdfWriteResult WriteReportPdf(const std::filesystem::path& target, const ReportRequest& request,
                              const ReportProgress& progress = {});

// The same for any report: `paint` draws it into the PDF device given.
PdfWriteResult WritePdf(const std::filesystem::path& target, const QString& title,
                        const std::function<ReportResult(QPagedPaintDevice&)>& paint);
