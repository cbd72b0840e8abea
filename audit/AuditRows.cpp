/*
 * Builds the audit trail's table texts: AuditRowTexts flattens one entry into eleven cells in the
 * order of AuditColumnTitles, joining related fields and putting multi-part values on separate
 * lines. AuditCsv and AuditHtml both walk those same cells, one quoting them for CSV and one
 * escaping them for HTML, so the three outputs show the same columns.
 */
#include "audit/AuditRows.h"

#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/TimeZoneText.h"

namespace {

// Adds the recorded offset to the whole UTC seconds and breaks the sum down as UTC, which yields
// the local wall time then; milliseconds are dropped. Example: utcMs 7200999 with offset -3600
// gives 3600 seconds.
std::string TimeText(const AuditEntry& e)
{
    return FormatCivilTime(BreakDownUtc(e.utcMs / 1000 + e.offsetSec), kIsoTimeFormat) + ' ' +
           UtcOffsetText(e.offsetSec).substr(3);
}

// Line feeds become <br> so the multi-line cells (file with its hash, changes) keep their breaks
// in the printed table.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::vector<std::string> AuditColumnTitles()
{
    std::vector<std::string> titles;
    for (const TextId id :
         {TextId::AuditColNo, TextId::AuditColTime, TextId::AuditColUser, TextId::AuditColProgram,
          TextId::AuditColAction, TextId::AuditColOutcome, TextId::AuditColInstrument,
          TextId::AuditColFile, TextId::AuditColChanges, TextId::AuditColReason,
          TextId::AuditColCause}) {
        titles.emplace_back(Text(id));
    }
    return titles;
}

// Empty parts add no separator: model "LQ310" with serial "A12" gives "LQ310 A12", a serial alone
// gives "A12". Action and outcome are the stored names, not edition texts.
std::vector<std::string> AuditRowTexts(const AuditEntry& e)
{
    std::string user = e.actor.osUser + "@" + e.actor.host;
    if (!e.actor.dbRole.empty()) {
        user += " (" + e.actor.dbRole + ")";
    }
    std::string instrument = e.model;
    if (!e.serial.empty()) {
        instrument += (instrument.empty() ? "" : " ") + e.serial;
    }
    std::string file = e.file;
    if (!e.sha256.empty()) {
        file += (file.empty() ? "" : "\n") + std::string("SHA-256 ") + e.sha256;
    }
    // A samples value of -1 means none, so nothing is added.
    if (e.samples >= 0) {
        file += "\n" + std::to_string(e.samples);
    }
    std::string changes;
    for (const AuditChange& c : e.changes) {
        changes +=
            (changes.empty() ? "" : "\n") + c.field + ": " + c.oldValue + " \u2192 " + c.newValue;
    }
    return {std::to_string(e.seq),
            TimeText(e),
            user,
            e.actor.program + " " + e.actor.version + " " + e.actor.edition,
            std::string(AuditActionName(e.action)),
            std::string(AuditOutcomeName(e.outcome)),
            instrument,
            file,
            changes,
            e.reason,
            e.cause};
}

std::string AuditCsv(const std::vector<AuditEntry>& entries)
{
    // Each field is quoted and each quote doubled, so a"b becomes "a""b"; every line ends in CR
    // LF.
    auto line = [](const std::vector<std::string>& fields) {
        std::string out;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            out += i == 0 ? "\"" : ",\"";
            for (const char c : fields[i]) {
                out += c;
                if (c == '"') {
                    out += '"';
                }
            }
            out += '"';
        }
        return out + "\r\n";
    };
    std::string csv = line(AuditColumnTitles());
    for (const AuditEntry& e : entries) {
        csv += line(AuditRowTexts(e));
    }
    return csv;
}

std::string AuditHtml(const std::vector<AuditEntry>& entries, const std::string& title)
{
    std::string html = "<html><body><h3>" + Escaped(title) +
                       "</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                       "style=\"font-size:7pt\"><tr>";
    for (const std::string& t : AuditColumnTitles()) {
        html += "<th>" + Escaped(t) + "</th>";
    }
    html += "</tr>";
    for (const AuditEntry& e : entries) {
        html += "<tr>";
        for (const std::string& cell : AuditRowTexts(e)) {
            html += "<td>" + Escaped(cell) + "</td>";
        }
        html += "</tr>";
    }
    return html + "</table></body></html>";
}
