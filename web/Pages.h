#pragma once

#include "audit/AuditTrail.h"
#include "audit/Signing.h"
#include "catalogue/CatalogueTypes.h"
#include "report/ReportContent.h"
#include "study/Study.h"
#include "web/LibraryQuery.h"

#include <optional>
#include <string>
#include <vector>

// The pages of the web viewer as whole HTML documents. Pure: they only
// format what they are given, every value escaped (Html.h), texts in the
// current edition (the caller sets it), times in the program's ISO form.
// No inline script or style, so the content security policy can forbid both.

// What every page shares: language, who is signed in.
struct PageContext
{
    std::string path;  // the page's own path and query, for the language switch
    std::string user;  // the signed-in user; empty when sign-in is off
    std::string token; // the session's form token, for the sign-out form
};

// The frame: title, navigation (Library, Study, Audit Trail), language switch.
std::string PageFrame(const PageContext& context, const std::string& title, const std::string& body,
                      const std::string& scripts = {});

std::string ErrorPage(const PageContext& context, int status, const std::string& message);

struct LibraryPageData
{
    LibraryQuery query;
    std::vector<CatalogueEntry> entries; // the page's records
    int total = 0;                       // records the search finds
    std::vector<std::string> models;     // for the model filter
};
std::string LibraryPage(const PageContext& context, const LibraryPageData& data);

enum class WebIntegrity
{
    Unchanged,
    Modified,
    NotCatalogued,
    Missing,
};

struct RunPageData
{
    CatalogueEntry entry;
    ReportContent content; // header, verdict, tables: as the report has them
    std::string chartMeta; // ChartMetaJson
    WebIntegrity integrity = WebIntegrity::Unchanged;
    std::vector<SignatureCheck> signatures;
    std::vector<AuditEntry> audit;
};
std::string RunPage(const PageContext& context, const RunPageData& data);

// The audit trail page's filter as its query string carries it:
// since=YYYY-MM-DD until=YYYY-MM-DD user= action= serial= file=.
struct AuditQuery
{
    AuditFilter filter;
    std::string since;
    std::string until;
    std::string file; // a file name or path part, or a SHA-256
};
std::optional<AuditQuery> ParseAuditQuery(const QueryPairs& pairs, std::string* error);

struct AuditPageData
{
    AuditQuery query;
    std::vector<AuditEntry> entries; // newest last, as the trail lists them
    AuditVerdict verdict;
    bool truncated = false;   // more entries than the page shows
    std::size_t matching = 0; // entries that pass the filters, shown or not
};
std::string AuditPage(const PageContext& context, const AuditPageData& data);

struct StudyPageData
{
    std::vector<std::string> records;  // the chosen SHA-256s, in order
    std::vector<std::string> names;    // "test name, model serial" of each, when found
    std::string channel;               // as asked; empty for the temperature
    std::vector<std::string> channels; // those every record has
    std::optional<Study> study;
    std::string problem; // why there is no study
};
std::string StudyPage(const PageContext& context, const StudyPageData& data);

std::string SignInPage(const PageContext& context, const std::string& message,
                       const std::string& next);

// The table of audit entries, as both the trail's page and a run's show it.
std::string AuditTableHtml(const std::vector<AuditEntry>& entries);
// A report table (header row, cells as text).
std::string ReportTableHtml(const ReportTable& table, const std::string& cssClass = {});

// "/run/<sha>" and the like.
std::string RunPath(const std::string& sha256);
