#pragma once

#include "web/Html.h"
#include "web/Pages.h"
#include "web/Routes.h"
#include "web/TempFolder.h"
#include "web/WebRecord.h"
#include "web/WebSite.h"

#include <string>

class AuditTrail;
class Catalogue;

// What the run and study routes make of records, through the same code as
// the command-line verbs (export, report, study) and the Data View. Texts in
// the current edition: the caller holds it. Caller's thread owns `catalogue`
// and `trail`; painting goes to the GUI thread through `gui`.

enum class DownloadKind
{
    Csv,
    Workbook,
};

struct DownloadResult
{
    int status = 200;
    std::string contentType;
    std::string body;
    std::string fileName; // for Content-Disposition; empty: shown in the browser
    std::string error;    // the message of a failed one
};

// The run page's figures, header and tables; nothing when the file is no record.
std::optional<RunPageData> RunPageDataOf(Catalogue& catalogue, AuditTrail* trail,
                                         const CatalogueEntry& entry, const WebRecordFile& file);

DownloadResult ChartDataOf(const WebRecordFile& file);
DownloadResult ExportOf(const WebRecordFile& file, DownloadKind kind);
DownloadResult ReportPdfOf(const WebRecordFile& file, AuditTrail* trail, const GuiRunner& gui);

// The study page, its PDF and its chart, for the records the query names (r=SHA, repeated).
WebResponse StudyRoute(Catalogue& catalogue, RouteKind kind, const QueryPairs& query,
                       const PageContext& context, const GuiRunner& gui);

// `name` with quotes, back-slashes and control bytes replaced, for a header's
// quoted file name.
std::string SafeFileName(const std::string& name);

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
