/*
 * Turns a loaded WebRecordFile into what the run routes serve: run-page data, the binary chart
 * block, CSV or workbook exports, and a PDF report. Each entry point opens a fresh RecordSession
 * on file.path and answers 422 when it does not open. Exports and the PDF are written into a
 * TempFolder and read back whole, so the file is gone once the function returns. Integrity and
 * signatures depend on whether a catalogued file is present; without one, integrity is Missing and
 * signatures come from the statements the audit trail stores.
 */
#include "analysis/RunStats.h"
#include "audit/AuditEntry.h"
#include "audit/AuditTrail.h"
#include "audit/RecordSignatures.h"
#include "browser/Export.h"
#include "browser/RecordSession.h"
#include "catalogue/Catalogue.h"
#include "model/Texts.h"
#include "report/ReportContent.h"
#include "report/ReportPdf.h"
#include "report/RunReport.h"
#include "web/ChartData.h"
#include "web/WebDownloads.h"

#include <QLocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    // The input stream is checked after the copy: an unopened or failed file gives an empty
    // string, which callers cannot tell apart from an empty file.
    return in ? out.str() : std::string();
}

std::string SafeFileName(const std::string& name)
{
    std::string safe;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Any byte outside printable ASCII, plus '"' and '\\', becomes '_'; a UTF-8 name like
        // 'é.csv' turns into '__.csv' because é is two bytes.
        safe += (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') ? '_' : c;
    }
    return safe;
}

namespace {

std::string Stem(const std::string& name)
{
    return std::filesystem::path(name).stem().string();
}

bool OpenSession(RecordSession& session, const WebRecordFile& file)
{
    return static_cast<bool>(session.Open(file.path));
}

WebIntegrity IntegrityOf(Catalogue& catalogue, const WebRecordFile& file)
{
    // Without a present file there is nothing to verify, so the record counts as Missing even when
    // its bytes came from the catalogue's copy.
    if (file.catalogued.empty()) {
        return WebIntegrity::Missing;
    }
    switch (catalogue.Verify(file.catalogued).state) {
    case VerifyState::Unchanged:
        return WebIntegrity::Unchanged;
    case VerifyState::Modified:
        return WebIntegrity::Modified;
    case VerifyState::NotCatalogued:
        return WebIntegrity::NotCatalogued;
    // Unreadable leaves the switch and reports Missing, the same as an absent file.
    case VerifyState::Unreadable:
        break;
    }
    return WebIntegrity::Missing;
}

// The signatures of the record: those beside its file, as `verify` and the
// report check them; without a file, the statements the library keeps for
// its content.
std::vector<SignatureCheck> SignaturesOf(const WebRecordFile& file, AuditTrail* trail)
{
    // With a catalogued file, or with no trail to read statements from, checking goes through the
    // file-based CheckRecordSignatures.
    if (!file.catalogued.empty() || trail == nullptr) {
        return CheckRecordSignatures(file.catalogued, trail);
    }
    // The hash is taken of the bytes actually served, so the stored statements are looked up for
    // exactly this content.
    const std::string sha256 = Sha256Hex(file.bytes);
    std::string text;
    for (const std::string& statement : trail->Signatures(sha256)) {
        text += statement + "\n";
    }
    // Keys are resolved by fingerprint through the trail; an unknown fingerprint hands nullopt to
    // the checker.
    return CheckSignatures(text, sha256, [trail](const std::string& fingerprint) {
        const std::optional<AuditTrail::SigningKey> key = trail->FindKey(fingerprint);
        return key ? std::optional<std::string>(key->publicKey) : std::nullopt;
    });
}

DownloadResult Failed(int status, const std::string& why)
{
    DownloadResult result;
    result.status = status;
    result.error = why;
    return result;
}

} // namespace

std::optional<RunPageData> RunPageDataOf(Catalogue& catalogue, AuditTrail* trail,
                                         const CatalogueEntry& entry, const WebRecordFile& file)
{
    RecordSession session;
    if (!OpenSession(session, file)) {
        return std::nullopt;
    }
    RunPageData data;
    data.entry = entry;
    ReportSource source;
    source.fileName = file.name;
    source.sha256 = Sha256Hex(file.bytes);
    // madeAt is the time of this request, so two views of the same record differ in it.
    source.madeAt = static_cast<std::int64_t>(std::time(nullptr));
    data.content = BuildReportContent(session.Browser(), session.Stats(), source);
    data.chartMeta = ChartMetaJson(session.Browser().Feed(), session.Browser().Channels());
    data.integrity = IntegrityOf(catalogue, file);
    data.signatures = SignaturesOf(file, trail);
    // Audit entries are listed only when a trail is open, filtered by the record's hash and by the
    // present file's path, which is empty when no file is present.
    if (trail != nullptr) {
        AuditFilter filter;
        filter.sha256 = entry.record.sha256;
        filter.file = file.catalogued;
        data.audit = trail->List(filter);
    }
    return data;
}

DownloadResult ChartDataOf(const WebRecordFile& file)
{
    RecordSession session;
    if (!OpenSession(session, file)) {
        return Failed(422, "not a record");
    }
    DownloadResult result;
    result.contentType = "application/octet-stream";
    result.body = EncodeChartData(session.Browser().Feed(), session.Browser().Channels());
    return result;
}

DownloadResult ExportOf(const WebRecordFile& file, DownloadKind kind)
{
    RecordSession session;
    if (!OpenSession(session, file)) {
        return Failed(422, "not a record");
    }
    const TempFolder folder;
    const std::string name = Stem(file.name) + (kind == DownloadKind::Csv ? ".csv" : ".xlsx");
    // The file inside the folder is named export.csv or export.xlsx, with the extension taken from
    // name; the download name stays the record's stem plus that extension.
    const std::string out = folder.File("export" + name.substr(name.rfind('.')));
    const RecordBrowser& browser = session.Browser();
    if (!folder.Ok() ||
        !ExportLists(out, kind == DownloadKind::Csv ? ExportKind::Csv : ExportKind::Workbook,
                     browser.Data(), browser.Params())) {
        return Failed(500, "the export could not be written");
    }
    DownloadResult result;
    result.contentType = kind == DownloadKind::Csv
                             ? "text/csv; charset=utf-8"
                             : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    result.body = ReadWholeFile(out);
    result.fileName = name;
    return result;
}

DownloadResult ReportPdfOf(const WebRecordFile& file, AuditTrail* trail, const GuiRunner& gui)
{
    RecordSession session;
    if (!OpenSession(session, file)) {
        return Failed(422, "not a record");
    }
    // A record with no samples is refused with 422 before any painting.
    if (session.Stats().samples == 0) {
        return Failed(422, std::string(Text(TextId::CliReportEmptyRange)));
    }
    ReportRequest request;
    request.session = &session;
    request.source.fileName = file.name;
    request.source.sha256 = Sha256Hex(file.bytes);
    request.source.madeAt = static_cast<std::int64_t>(std::time(nullptr));
    request.paper = DefaultPaper(CurrentEdition(), QLocale::system());
    // The catalogue's connection is this thread's: signatures are read here.
    request.signatures = ValidSignatureSummaries(SignaturesOf(file, trail));
    const TempFolder folder;
    const std::string out = folder.File("report.pdf");
    bool ok = false;
    // ok is read right after this line, so a given gui runner must have run paint before it
    // returns; without one, paint runs on this thread.
    const auto paint = [&] { ok = folder.Ok() && WriteReportPdf(out, request).Ok(); };
    gui ? gui(paint) : paint();
    if (!ok) {
        return Failed(500, "the report could not be written");
    }
    DownloadResult result;
    result.contentType = "application/pdf";
    result.body = ReadWholeFile(out);
    result.fileName = Stem(file.name) + ".pdf";
    return result;
}
