/*
 * Builds a run's page from its report content. The page shows a header table with the integrity
 * state, the verdict, download links, a chart placeholder, and the statistics, excursions and
 * parameters tables. It ends with the signature checks and the record's audit entries. Download
 * and chart URLs are the run path plus fixed suffixes that MatchRoute recognises, and the chart
 * scripts are passed to PageFrame as external static files. Every value from the data is escaped;
 * section ids and link suffixes are literals.
 */
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "web/Html.h"
#include "web/Pages.h"

namespace {

// Missing breaks out of the switch to the return after it, so any value outside the four cases
// also reads as missing.
std::string IntegrityText(WebIntegrity integrity)
{
    switch (integrity) {
    case WebIntegrity::Unchanged:
        return std::string(Text(TextId::WebIntegrityUnchanged));
    case WebIntegrity::Modified:
        return std::string(Text(TextId::WebIntegrityModified));
    case WebIntegrity::NotCatalogued:
        return std::string(Text(TextId::WebIntegrityNotCatalogued));
    case WebIntegrity::Missing:
        break;
    }
    return std::string(Text(TextId::WebIntegrityMissing));
}

// Removes leading spaces only: a text of only spaces becomes empty, and trailing spaces stay.
std::string Trimmed(std::string text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Most states' texts get the signature's line and the statement summary. UnknownKey shows the
// key's fingerprint instead, and Malformed shows the reason in why. Malformed and any unlisted
// state share the final return.
std::string SignatureLine(const SignatureCheck& c)
{
    const std::string summary = SignatureSummary(c.statement);
    switch (c.state) {
    case SignatureState::Valid:
        return FormatPrintf(Text(TextId::VerifySigValid).data(), c.line, summary.c_str());
    case SignatureState::FileChanged:
        return FormatPrintf(Text(TextId::VerifySigFileChanged).data(), c.line, summary.c_str());
    case SignatureState::StatementChanged:
        return FormatPrintf(Text(TextId::VerifySigStatementChanged).data(), c.line,
                            summary.c_str());
    case SignatureState::UnknownKey:
        return FormatPrintf(Text(TextId::VerifySigUnknownKey).data(), c.line,
                            c.statement.fingerprint.c_str());
    case SignatureState::Malformed:
        break;
    }
    return FormatPrintf(Text(TextId::VerifySigMalformed).data(), c.line, c.why.c_str());
}

// The id is inserted unescaped, so callers pass fixed words; the content is inserted as given, as
// ready HTML.
std::string Section(const std::string& id, TextId title, const std::string& content)
{
    return "<section id=\"" + id + "\"><h2>" + HtmlEscape(Text(title)) + "</h2>" + content +
           "</section>";
}

} // namespace

std::string RunPage(const PageContext& context, const RunPageData& data)
{
    const ReportContent& c = data.content;
    const std::string base = RunPath(data.entry.record.sha256);
    std::string body;

    body += "<section id=\"header\"><table class=\"fields\">";
    for (const ReportField& field : c.header) {
        body += "<tr><th>" + HtmlEscape(field.label) + "</th><td>" + HtmlEscape(field.value) +
                "</td></tr>";
    }
    // The integrity cell is styled ok only when unchanged; modified, not catalogued and missing
    // all get warn.
    body += "<tr><th>" + HtmlEscape(Text(TextId::WebIntegrity)) +
            "</th><td id=\"integrity\" class=\"" +
            std::string(data.integrity == WebIntegrity::Unchanged ? "ok" : "warn") + "\">" +
            HtmlEscape(IntegrityText(data.integrity)) + "</td></tr></table><div>";
    // Any verdict that is neither pass nor fail gets the none class.
    body += "<p class=\"verdict " +
            std::string(c.verdict == ReportVerdict::Pass   ? "pass"
                        : c.verdict == ReportVerdict::Fail ? "fail"
                                                           : "none") +
            "\" id=\"verdict\">" + HtmlEscape(c.verdictText) + "</p>";
    if (!c.verdictBasis.empty()) {
        body += "<p>" + HtmlEscape(c.verdictBasis) + "</p>";
    }
    // The verdict table appears only when it has rows; a header with no rows is left out.
    if (!c.verdictTable.rows.empty()) {
        body += ReportTableHtml(c.verdictTable);
    }
    body += "</div></section>";

    body += "<section id=\"downloads\"><h2>" + HtmlEscape(Text(TextId::WebDownloads)) + "</h2><ul>";
    // These suffixes match the RunOriginal, RunCsv, RunWorkbook and RunPdf routes under the same
    // run path.
    for (const auto& [href, title] : {std::pair{"/record.LQRec", TextId::WebDownloadOriginal},
                                      {"/export.csv", TextId::WebDownloadCsv},
                                      {"/export.xlsx", TextId::WebDownloadWorkbook},
                                      {"/report.pdf", TextId::WebDownloadPdf}}) {
        body +=
            "<li><a href=\"" + base + href + "\" download>" + HtmlEscape(Text(title)) + "</a></li>";
    }
    body += "</ul></section>";
    // The chart div names its data source, the RunData route, and carries the escaped metadata as
    // an attribute; no chart data is embedded in the page itself.
    body += "<section id=\"chart-section\"><h2>" + HtmlEscape(Text(TextId::WebChart)) +
            "</h2><p class=\"hint\">" + HtmlEscape(Text(TextId::WebChartHint)) +
            "</p><div id=\"chart\" data-src=\"" + base + "/data\" data-meta=\"" +
            HtmlEscape(data.chartMeta) + "\"></div></section>";

    body += Section("statistics", TextId::ReportStatistics, ReportTableHtml(c.statistics));
    body += Section("excursions", TextId::ReportExcursions, ReportTableHtml(c.excursions));
    body += Section("parameters", TextId::ReportParameters, ReportTableHtml(c.parameters));

    std::string signatures;
    // Each signature check becomes one item, styled ok only when Valid. With no checks, the
    // section shows the no-signatures text instead of an empty list.
    for (const SignatureCheck& check : data.signatures) {
        signatures += "<li class=\"" +
                      std::string(check.state == SignatureState::Valid ? "ok" : "warn") + "\">" +
                      HtmlEscape(Trimmed(SignatureLine(check))) + "</li>";
    }
    body += Section("signatures", TextId::ReportElectronicSignatures,
                    signatures.empty() ? "<p>" + HtmlEscape(Text(TextId::WebNoSignatures)) + "</p>"
                                       : "<ul>" + signatures + "</ul>");
    body += Section("audit", TextId::AuditRecordEntries, AuditTableHtml(data.audit));

    // All four names are in the static route table. The stylesheet link sits in this block, which
    // PageFrame appends after the footer.
    const std::string scripts = "<link rel=\"stylesheet\" href=\"/static/dygraph.min.css\">"
                                "<script src=\"/static/dygraph.min.js\"></script>"
                                "<script src=\"/static/synchronizer.js\"></script>"
                                "<script src=\"/static/quorvel-chart.js\"></script>";
    return PageFrame(context, c.title, body, scripts);
}
