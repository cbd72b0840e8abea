/*
 * Renders the audit trail page: a line giving the chain verdict, a GET filter form and a table of
 * entries, all wrapped by PageFrame. ParseAuditQuery turns the form's query pairs back into an
 * AuditQuery. It keeps the raw since, until and file texts for refilling the form beside the
 * filter values derived from them. The form's field names are the parameter names the parser
 * accepts, so a submitted form parses back into the same search. Text taken from entries and from
 * the query passes through HtmlEscape before it reaches the page.
 */
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/TimeZoneText.h"
#include "web/Html.h"
#include "web/Pages.h"

namespace {

// Adds the entry's offset to its UTC seconds and breaks the sum down as if it were UTC, which
// gives the wall-clock time where the entry was written; the offset text follows with its first
// three characters dropped.
std::string TimeOf(const AuditEntry& e)
{
    return FormatCivilTime(BreakDownUtc(e.utcMs / 1000 + e.offsetSec), kIsoTimeFormat) + ' ' +
           UtcOffsetText(e.offsetSec).substr(3);
}

// Strips trailing colons and spaces, so a text such as "User: " becomes "User" to stand before an
// input.
std::string Label(TextId id)
{
    std::string text(Text(id));
    while (!text.empty() && (text.back() == ':' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Only exactly 64 lowercase hex digits count, so ParseAuditQuery takes an uppercase digest as a
// file name.
bool IsSha256(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

// Writes one row per entry, in the order given, under eleven headings; each row's cells must stay
// in the same order as the heading list. With no entries, a single notice paragraph takes the
// place of the table.
std::string AuditTableHtml(const std::vector<AuditEntry>& entries)
{
    if (entries.empty()) {
        return "<p class=\"empty\">" + HtmlEscape(Text(TextId::WebNoEntries)) + "</p>";
    }
    std::string html = "<table class=\"audit\"><thead><tr>";
    for (const TextId id :
         {TextId::AuditColNo, TextId::AuditColTime, TextId::AuditColUser, TextId::AuditColProgram,
          TextId::AuditColAction, TextId::AuditColOutcome, TextId::AuditColInstrument,
          TextId::AuditColFile, TextId::AuditColChanges, TextId::AuditColReason,
          TextId::AuditColCause}) {
        html += "<th>" + HtmlEscape(Text(id)) + "</th>";
    }
    html += "</tr></thead><tbody>";
    for (const AuditEntry& e : entries) {
        // Shown as osUser@host, with the database role in parentheses only when one is set.
        std::string user = e.actor.osUser + "@" + e.actor.host;
        if (!e.actor.dbRole.empty()) {
            user += " (" + e.actor.dbRole + ")";
        }
        std::string changes;
        // Each change is escaped on its own and joined with raw <br> tags, so a field value cannot
        // inject markup, yet each change still gets its own line.
        for (const AuditChange& c : e.changes) {
            changes += (changes.empty() ? "" : "<br>") +
                       HtmlEscape(c.field + ": " + c.oldValue + " \xE2\x86\x92 " + c.newValue);
        }
        std::string file = HtmlEscape(e.file);
        // The digest goes on a second line of the file cell only when the entry has one.
        if (!e.sha256.empty()) {
            file += "<br><span class=\"hash\">" + HtmlEscape(e.sha256) + "</span>";
        }
        // Any outcome other than Done marks the row as failed for styling.
        html +=
            "<tr" + std::string(e.outcome != AuditOutcome::Done ? " class=\"failed\"" : "") + ">";
        html += "<td class=\"num\">" + std::to_string(e.seq) + "</td><td>" + HtmlEscape(TimeOf(e)) +
                "</td><td>" + HtmlEscape(user) + "</td><td>" +
                HtmlEscape(e.actor.program + " " + e.actor.version + " " + e.actor.edition) +
                "</td><td>" + HtmlEscape(AuditActionName(e.action)) + "</td><td>" +
                HtmlEscape(AuditOutcomeName(e.outcome)) + "</td><td>" +
                HtmlEscape(e.model + " " + e.serial) + "</td><td>" + file + "</td><td>" + changes +
                "</td><td>" + HtmlEscape(e.reason) + "</td><td>" + HtmlEscape(e.cause) +
                "</td></tr>";
    }
    html += "</tbody></table>";
    return html;
}

// Reads the pairs in order, so a repeated name overrides its earlier value. The whole query is
// refused on a value over 300 bytes, a bad day, an unknown action, or any name that is neither
// known nor lang. error must point to a string; it is written only on refusal.
std::optional<AuditQuery> ParseAuditQuery(const QueryPairs& pairs, std::string* error)
{
    AuditQuery query;
    for (const auto& [name, value] : pairs) {
        if (value.size() > 300) {
            *error = "the value of " + name + " is too long";
            return std::nullopt;
        }
        if (name == "since" || name == "until") {
            // An empty date field, as an unfilled form submits it, means no bound.
            if (value.empty()) {
                continue;
            }
            const std::optional<std::int64_t> day = LocalDayStart(value);
            if (!day) {
                *error = "not a day (YYYY-MM-DD): " + value;
                return std::nullopt;
            }
            if (name == "since") {
                query.since = value;
                query.filter.sinceMs = *day * 1000;
            } else {
                query.until = value;
                // Makes the until day exclusive: 36 hours after its start lands inside the next
                // local day whether the day lasts 23, 24 or 25 hours, and that day's start becomes
                // the bound. For 2013-12-31 the bound is the start of 2014-01-01.
                const std::string next = FormatLocalTime(*day + 36 * 3600, "%Y-%m-%d");
                query.filter.untilMs = *LocalDayStart(next) * 1000;
            }
        } else if (name == "user") {
            query.filter.user = value;
        } else if (name == "action") {
            AuditAction action;
            // An empty action means all actions; a nonempty one must name a known action, and the
            // name text itself is kept as the filter.
            if (!value.empty() && !AuditActionFromName(value, &action)) {
                *error = "unknown action " + value;
                return std::nullopt;
            }
            query.filter.action = value;
        } else if (name == "serial") {
            query.filter.serial = value;
        } else if (name == "file") {
            query.file = value;
            // A value shaped like a digest filters by content hash, anything else by file name;
            // either way the raw text is kept for the form.
            if (IsSha256(value)) {
                query.filter.sha256 = value;
            } else {
                query.filter.file = value;
            }
        } else if (name != "lang") {
            *error = "unknown parameter " + name;
            return std::nullopt;
        }
    }
    return query;
}

std::string AuditPage(const PageContext& context, const AuditPageData& data)
{
    const AuditQuery& q = data.query;
    std::string body;
    const AuditVerdict& v = data.verdict;
    // Exactly one verdict paragraph is written, always with id chain: the trail is unreadable, or
    // the chain is intact (with its entry count), or it is broken (with the first bad entry and
    // the problem).
    if (!v.readable) {
        body += "<p class=\"warn\" id=\"chain\">" +
                HtmlEscape(FormatPrintf(Text(TextId::WebCannotRead).data(), v.problem.c_str())) +
                "</p>";
    } else if (v.intact) {
        body += "<p class=\"ok\" id=\"chain\">" +
                HtmlEscape(FormatPrintf(Text(TextId::WebChainIntact).data(),
                                        std::to_string(v.entries).c_str())) +
                "</p>";
    } else {
        body += "<p class=\"warn\" id=\"chain\">" +
                HtmlEscape(FormatPrintf(Text(TextId::WebChainBroken).data(),
                                        std::to_string(v.firstBad).c_str(), v.problem.c_str())) +
                "</p>";
    }
    body += "<form method=\"get\" action=\"/audit\" class=\"filters\" id=\"audit-filter\">";
    // Only the value is escaped; name and type are literals passed from this function.
    const auto input = [&body](const char* name, const std::string& value, TextId label,
                               const char* type) {
        body += "<label>" + HtmlEscape(Label(label)) + " <input type=\"" + type + "\" name=\"" +
                name + "\" value=\"" + HtmlEscape(value) + "\"></label>";
    };
    input("since", q.since, TextId::AuditFilterFrom, "date");
    input("until", q.until, TextId::AuditFilterTo, "date");
    input("user", q.filter.user, TextId::AuditFilterUser, "text");
    body += "<label>" + HtmlEscape(Label(TextId::AuditFilterAction)) +
            " <select name=\"action\"><option value=\"\">" +
            HtmlEscape(Text(TextId::AuditAllActions)) + "</option>";
    // Lists every action from value 0 through CatalogueSetting. The options carry no value
    // attribute, so the browser submits the action's name, which ParseAuditQuery checks with
    // AuditActionFromName; the option equal to the current filter is preselected.
    for (int a = 0; a <= static_cast<int>(AuditAction::CatalogueSetting); ++a) {
        const std::string name(AuditActionName(static_cast<AuditAction>(a)));
        body += "<option" + std::string(name == q.filter.action ? " selected" : "") + ">" +
                HtmlEscape(name) + "</option>";
    }
    body += "</select></label>";
    input("serial", q.filter.serial, TextId::AuditFilterSerial, "text");
    input("file", q.file, TextId::AuditFilterFile, "text");
    body += "<button type=\"submit\">" + HtmlEscape(Text(TextId::WebApply)) + "</button></form>";
    if (data.truncated) {
        // An auditor must not take the page for the whole trail.
        body += "<p class=\"warn\" id=\"shown\">" +
                HtmlEscape(FormatPrintf(Text(TextId::WebAuditNewestShown).data(),
                                        std::to_string(data.entries.size()).c_str(),
                                        std::to_string(data.matching).c_str())) +
                "</p>";
    }
    body += AuditTableHtml(data.entries);
    return PageFrame(context, std::string(Text(TextId::AuditPageTitle)), body);
}
