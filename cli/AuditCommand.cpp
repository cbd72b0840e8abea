// The "audit" verb: the audit trail listed and its hash chain checked, with
// the command-line tool alone.
#include "audit/AuditActor.h"
#include "audit/AuditTrail.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/RecordScan.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/TimeZoneText.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// Exit code of verify when the chain is broken. It differs from 1, used when the catalogue or
// trail cannot be opened or read, and 2, used for a bad date in list.
constexpr int kExitBroken = 4;

// One set of values shared by every audit subcommand. CLI11 fills the fields of whichever
// subcommand is given, and the rest stay empty.
struct AuditCliOptions
{
    std::string catalogue;
    std::string since;
    std::string until;
    std::string user;
    std::string file;
    std::string serial;
    std::string action;
    bool json = false;
    std::string requireReason; // "on" or "off"
};

// Local "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (also with a "T"): the instant
// it starts, and whether only the date was given.
std::optional<std::int64_t> LocalInstant(const std::string& text, bool* dateOnly)
{
    CivilTime t;
    char separator = ' ';
    int consumed = 0;
    *dateOnly = text.size() == 10;
    // Exactly ten characters are read as a date alone; anything else must be a full date and time.
    // %n records how far sscanf got and is not counted among the fields.
    const int fields =
        *dateOnly ? std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &consumed)
                  : std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &t.year, &t.month,
                                &t.day, &separator, &t.hour, &t.minute, &t.second, &consumed);
    // Text left over, as in "2026-03-01 10:00:00Z", leaves consumed one short of the length and is
    // refused, as is any separator other than a space or 'T'.
    if (fields != (*dateOnly ? 3 : 7) || consumed != static_cast<int>(text.size()) ||
        (separator != ' ' && separator != 'T')) {
        return std::nullopt;
    }
    // Converting back to local time and comparing day, month and hour refuses any value the
    // conversion had to move.
    const std::int64_t at = LocalToUtc(t);
    const CivilTime back = LocalTimeOf(at);
    if (back.day != t.day || back.month != t.month || back.hour != t.hour) {
        return std::nullopt; // 2026-02-30, 25:00
    }
    return at;
}

bool ParseRange(const AuditCliOptions& o, AuditFilter& filter)
{
    // since and until are handled alike, with isUntil picking which bound of the filter is set.
    for (const auto& [text, isUntil] : {std::pair{&o.since, false}, std::pair{&o.until, true}}) {
        if (text->empty()) {
            continue;
        }
        bool dateOnly = false;
        const std::optional<std::int64_t> at = LocalInstant(*text, &dateOnly);
        if (!at) {
            // The bad text is echoed in the error, and RunList then exits with 2.
            PrintError(FormatPrintf(Text(TextId::AuditBadDate).data(), text->c_str()));
            return false;
        }
        if (isUntil) {
            // A date means the whole of that day.
            std::int64_t end = *at;
            if (dateOnly) {
                // 36 hours after local midnight falls on the next day even in a 23- or 25-hour
                // day, and the time is then cut back to midnight. Example: --until 2026-03-01 ends
                // at the local midnight that starts 2 March.
                CivilTime next = LocalTimeOf(*at + 36 * 3600);
                next.hour = next.minute = next.second = 0;
                end = LocalToUtc(next);
            }
            // A full date and time is used as given, and both bounds are stored in milliseconds.
            filter.untilMs = end * 1000;
        } else {
            filter.sinceMs = *at * 1000;
        }
    }
    return true;
}

std::string TimeOf(const AuditEntry& e)
{
    // Seconds plus the entry's own offset, broken down as UTC, give the wall-clock time at the
    // recorded offset, whatever zone runs this tool.
    const std::int64_t seconds = e.utcMs / 1000;
    return FormatCivilTime(BreakDownUtc(seconds + e.offsetSec), kIsoTimeFormat) + ' ' +
           UtcOffsetText(e.offsetSec).substr(3);
}

void PrintText(const AuditEntry& e)
{
    // Each entry prints as one line. Free text from the entry goes through TerminalSafe, while
    // program, version, edition, action names and the hash are printed as stored.
    std::string line = "#" + std::to_string(e.seq) + "  " + TimeOf(e) + "  " +
                       TerminalSafe(e.actor.osUser) + "@" + TerminalSafe(e.actor.host);
    if (!e.actor.dbRole.empty()) {
        line += " (" + TerminalSafe(e.actor.dbRole) + ")";
    }
    line += "  " + e.actor.program + " " + e.actor.version + " " + e.actor.edition + "  " +
            std::string(AuditActionName(e.action));
    // Done is left out of the line.
    if (e.outcome != AuditOutcome::Done) {
        line += " " + std::string(AuditOutcomeName(e.outcome));
    }
    if (!e.model.empty() || !e.serial.empty()) {
        line += "  " + TerminalSafe(e.model) + " " + TerminalSafe(e.serial);
    }
    if (!e.file.empty()) {
        line += "  " + TerminalSafe(e.file);
    }
    if (!e.sha256.empty()) {
        line += "  sha256 " + e.sha256;
    }
    // A negative sample count is left out.
    if (e.samples >= 0) {
        line += "  samples " + std::to_string(e.samples);
    }
    // Each change prints as "field: old -> new".
    for (const AuditChange& c : e.changes) {
        line += "  " + TerminalSafe(c.field) + ": " + TerminalSafe(c.oldValue) + " -> " +
                TerminalSafe(c.newValue);
    }
    if (!e.reason.empty()) {
        line += "  reason: " + TerminalSafe(e.reason);
    }
    if (!e.cause.empty()) {
        line += "  cause: " + TerminalSafe(e.cause);
    }
    std::cout << line << '\n';
}

// The canonical text itself, so that an inspector can recompute the hash
// from the line alone, followed by the hashes and a readable time.
void PrintJson(const AuditEntry& e)
{
    std::string line = AuditCanonicalText(e, AuditChangesJson(e.changes));
    // The last character of the canonical text is removed, and a closing brace is written again
    // after the extra fields, so the canonical fields come first unchanged.
    line.pop_back();
    // The readable time is derived from utcMs alone; the entry's offset is not applied here.
    line += ",\"time\":" + AuditJsonString(IsoLocalTime(e.utcMs / 1000)) +
            ",\"prev_hash\":" + AuditJsonString(e.prevHash) +
            ",\"hash\":" + AuditJsonString(e.hash) + "}";
    std::cout << line << '\n';
}

std::unique_ptr<Catalogue> OpenCatalogue(const std::string& setting)
{
    std::string error;
    // Both openers print the reason themselves, and their callers only map a null result to exit
    // code 1.
    std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &error);
    if (!catalogue) {
        PrintError(FormatPrintf(Text(TextId::CatCannotOpen).data(), error.c_str()));
    }
    return catalogue;
}

std::unique_ptr<AuditTrail> OpenTrail(Catalogue& catalogue, const std::string& edition)
{
    std::string error;
    std::unique_ptr<AuditTrail> trail =
        AuditTrail::Open(catalogue, ThisProcessActor("quorvel-cli", edition), &error);
    if (!trail) {
        PrintError(FormatPrintf(Text(TextId::AuditCannotRead).data(), error.c_str()));
    }
    return trail;
}

int RunList(const AuditCliOptions& o, const std::string& edition)
{
    AuditFilter filter;
    if (!ParseRange(o, filter)) {
        return 2;
    }
    filter.user = o.user;
    filter.serial = o.serial;
    filter.action = o.action;
    if (!o.file.empty()) {
        // The path is normalised for matching. The file's hash is added only when the path names
        // an existing regular file.
        filter.file = NormalizedPath(o.file);
        std::error_code ec;
        // The error_code overload keeps a missing or unreachable path from throwing.
        if (std::filesystem::is_regular_file(o.file, ec)) {
            filter.sha256 = Sha256OfFile(o.file);
        }
    }
    const auto catalogue = OpenCatalogue(o.catalogue);
    // No trail is opened when the catalogue failed, and either failure ends with exit code 1 after
    // its message.
    const auto trail = catalogue ? OpenTrail(*catalogue, edition) : nullptr;
    if (!trail) {
        return 1;
    }
    const std::vector<AuditEntry> entries = trail->List(filter);
    // List's result alone does not show a failed read, so LastError is checked before anything is
    // printed.
    if (!trail->LastError().empty()) {
        PrintError(FormatPrintf(Text(TextId::AuditCannotRead).data(), trail->LastError().c_str()));
        return 1;
    }
    for (const AuditEntry& e : entries) {
        o.json ? PrintJson(e) : PrintText(e);
    }
    return 0;
}

int RunVerify(const AuditCliOptions& o, const std::string& edition)
{
    const auto catalogue = OpenCatalogue(o.catalogue);
    const auto trail = catalogue ? OpenTrail(*catalogue, edition) : nullptr;
    if (!trail) {
        return 1;
    }
    // Verify reports three states: unreadable (exit 1), broken (exit kExitBroken, with the first
    // bad entry, the count and the problem on standard output) or intact (exit 0).
    const AuditVerdict verdict = trail->Verify();
    if (!verdict.readable) {
        PrintError(FormatPrintf(Text(TextId::AuditCannotRead).data(), trail->LastError().c_str()));
        return 1;
    }
    if (!verdict.intact) {
        std::cout << FormatPrintf(Text(TextId::AuditBroken).data(),
                                  static_cast<long long>(verdict.firstBad),
                                  static_cast<long long>(verdict.entries), verdict.problem.c_str())
                  << '\n';
        return kExitBroken;
    }
    std::cout << FormatPrintf(Text(TextId::AuditIntact).data(),
                              static_cast<long long>(verdict.entries))
              << '\n';
    return 0;
}

int RunRequireReason(const AuditCliOptions& o, const std::string& edition)
{
    const auto catalogue = OpenCatalogue(o.catalogue);
    const auto trail = catalogue ? OpenTrail(*catalogue, edition) : nullptr;
    if (!trail) {
        return 1;
    }
    // CLI11 has already limited the setting to "on" or "off", so anything but "on" turns the
    // requirement off.
    if (!trail->SetReasonRequired(o.requireReason == "on")) {
        PrintError(FormatPrintf(Text(TextId::AuditCannotWrite).data(), trail->LastError().c_str()));
        return 1;
    }
    return 0;
}

} // namespace

void AddAuditCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    // The options are shared so they outlive this function: the stored actions hold copies of run,
    // and run holds o.
    auto o = std::make_shared<AuditCliOptions>();
    // context is captured by reference, so it must outlive the action that runs after parsing.
    auto run = [o, &context](int (*verb)(const AuditCliOptions&, const std::string&)) {
        if (o->catalogue.empty()) { // the option after the verb wins
            o->catalogue = context.catalogue;
        }
        return verb(*o, context.edition);
    };
    CLI::App* audit = app.add_subcommand("audit", std::string(Text(TextId::AuditHelp)));
    // Exactly one of list, verify or require-reason must follow audit.
    audit->require_subcommand(1);
    audit->add_option("--catalogue", o->catalogue, std::string(Text(TextId::CatHelpCatalogue)));

    CLI::App* list = audit->add_subcommand("list", std::string(Text(TextId::AuditHelpList)));
    list->add_option("--since", o->since, std::string(Text(TextId::AuditHelpSince)));
    list->add_option("--until", o->until, std::string(Text(TextId::AuditHelpUntil)));
    list->add_option("--user", o->user, std::string(Text(TextId::AuditHelpUser)));
    list->add_option("--file", o->file, std::string(Text(TextId::AuditHelpFile)));
    list->add_option("--serial", o->serial, std::string(Text(TextId::AuditHelpSerial)));
    list->add_option("--action", o->action, std::string(Text(TextId::AuditHelpAction)));
    list->add_flag("--json", o->json, std::string(Text(TextId::AuditHelpJson)));
    // The callback does not run the verb; it stores in action a closure that the caller runs
    // later.
    list->callback([run, &action] { action = [run] { return run(RunList); }; });

    CLI::App* verify = audit->add_subcommand("verify", std::string(Text(TextId::AuditHelpVerify)));
    verify->callback([run, &action] { action = [run] { return run(RunVerify); }; });

    CLI::App* require =
        audit->add_subcommand("require-reason", std::string(Text(TextId::AuditHelpRequireReason)));
    // The setting is a required positional value, accepted only as "on" or "off".
    require->add_option("SETTING", o->requireReason, "on or off")
        ->required()
        ->check(CLI::IsMember({"on", "off"}));
    require->callback([run, &action] { action = [run] { return run(RunRequireReason); }; });

    // fallthrough lets an option the verb does not know be matched by audit, such as --catalogue
    // written after list.
    for (CLI::App* verb : {list, verify, require}) {
        verb->fallthrough();
    }
}
