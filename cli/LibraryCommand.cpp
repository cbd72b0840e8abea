// The "library" verb: fills, lists and rebuilds the record catalogue.
#include "audit/AuditActor.h"
#include "audit/AuditTrail.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueHook.h"
#include "catalogue/CataloguePaths.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/LibraryGet.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// One object is shared by every library sub-verb; each sub-verb reads only its own fields.
struct LibraryCliOptions
{
    std::string catalogue;
    std::vector<std::string> folders;
    std::string serial;
    std::string model;
    std::string from;
    std::string to;
    bool excursions = false;
    bool json = false;
    std::string edition;
    // The RECORD argument of the get sub-verb.
    std::string record; // get
    std::string output;
    bool force = false;
    std::string keep; // keep-bytes: "on" or "off"
};

// Local midnight starting the day YYYY-MM-DD; empty for anything else.
std::optional<std::int64_t> DayStart(const std::string& text)
{
    CivilTime t;
    auto number = [&text](std::size_t at, std::size_t len, int& value) {
        const char* first = text.data() + at;
        const auto r = std::from_chars(first, first + len, value);
        // The whole field must be digits: "2024-3-01" fails because from_chars stops before the
        // dash, leaving r.ptr short.
        return r.ec == std::errc() && r.ptr == first + len;
    };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !number(0, 4, t.year) ||
        !number(5, 2, t.month) || !number(8, 2, t.day) || t.month < 1 || t.month > 12 ||
        t.day < 1 || t.day > 31) {
        return std::nullopt;
    }
    // The range checks above still let a day 31 through in any month. Converting to UTC and
    // reading the local day back rejects the dates that do not exist.
    const std::int64_t start = LocalToUtc(t);
    if (LocalTimeOf(start).day != t.day) {
        return std::nullopt; // 2023-02-30 rolled over into March
    }
    return start;
}

std::unique_ptr<Catalogue> OpenOrSay(const std::string& setting)
{
    std::string error;
    std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &error);
    if (!catalogue) {
        PrintError(FormatPrintf(Text(TextId::CatCannotOpen).data(), error.c_str()));
    }
    return catalogue;
}

int PrintReport(Catalogue& catalogue, const IndexReport& report)
{
    // The counts line goes to standard output; refused files follow on it, one line each.
    std::cout << FormatPrintf(Text(TextId::CatIndexed).data(), report.seen, report.read,
                              report.unchanged, report.refused, report.missing)
              << '\n';
    for (const RefusedFile& file : catalogue.Refused()) {
        std::cout << FormatPrintf(Text(TextId::CatRefusedLine).data(),
                                  TerminalSafe(file.path).c_str(), file.reason.c_str())
                  << '\n';
    }
    for (const UnreadableFolder& folder : report.unreadable) {
        PrintError(FormatPrintf(Text(TextId::CatUnreadableFolder).data(),
                                TerminalSafe(folder.path).c_str(), folder.reason.c_str()));
    }
    // When the run failed after storing some records, the catalogue is only partly updated and the
    // verb says how far it got.
    if (report.failed && report.stored > 0) {
        PrintError(FormatPrintf(Text(TextId::CatPartlyUpdated).data(), report.stored, report.total,
                                catalogue.LastError().c_str()));
        return 1;
    }
    // Any error left on the catalogue after the run makes the verb exit 1.
    if (!catalogue.LastError().empty()) {
        PrintError(
            FormatPrintf(Text(TextId::CatWriteFailed).data(), catalogue.LastError().c_str()));
        return 1;
    }
    return 0;
}

// The trail an acting verb enters its act in; null, said, when the
// catalogue cannot be written, so the verb stops before it acts.
std::unique_ptr<AuditTrail> OpenTrailOrSay(Catalogue& catalogue, const LibraryCliOptions& o)
{
    std::string error;
    std::unique_ptr<AuditTrail> trail =
        catalogue.ReadOnly()
            ? nullptr
            : AuditTrail::Open(catalogue, ThisProcessActor("quorvel-cli", o.edition), &error);
    if (!trail) {
        if (error.empty()) {
            error = "the catalogue " + catalogue.Location().Describe() + " is read-only";
        }
        PrintError(FormatPrintf(Text(TextId::AuditCannotWrite).data(), error.c_str()));
    }
    return trail;
}

int RunAdd(const LibraryCliOptions& o)
{
    std::vector<std::filesystem::path> folders;
    // Every folder is checked before the catalogue is opened, so one bad path stops the verb with
    // nothing indexed.
    for (const std::string& folder : o.folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            PrintError(FormatPrintf(Text(TextId::CatNotAFolder).data(), folder.c_str()));
            return 1;
        }
        folders.emplace_back(folder);
    }
    const std::unique_ptr<Catalogue> catalogue = OpenOrSay(o.catalogue);
    if (!catalogue) {
        return 1;
    }
    // The trail is opened before AddFolders, so a catalogue whose trail cannot be written is left
    // unchanged.
    const std::unique_ptr<AuditTrail> trail = OpenTrailOrSay(*catalogue, o);
    if (!trail) {
        return 1;
    }
    const IndexReport report = catalogue->AddFolders(folders);
    const int exitCode = PrintReport(*catalogue, report);
    for (const std::filesystem::path& folder : folders) {
        AuditEntry entry;
        entry.action = AuditAction::LibraryAdd;
        entry.file = NormalizedPath(folder);
        // Each folder's entry carries the whole run's stored count, not a count for that folder.
        entry.changes.push_back({"records stored", "", std::to_string(report.stored)});
        if (exitCode != 0) {
            entry.outcome = report.cancelled ? AuditOutcome::Cancelled : AuditOutcome::Failed;
            entry.cause = catalogue->LastError();
        }
        // The first entry that cannot be appended stops the verb with exit 1, even when indexing
        // succeeded.
        if (!trail->Append(entry)) {
            PrintError(
                FormatPrintf(Text(TextId::AuditCannotWrite).data(), trail->LastError().c_str()));
            return 1;
        }
    }
    return exitCode;
}

int RunRebuild(const LibraryCliOptions& o)
{
    const std::unique_ptr<Catalogue> catalogue = OpenOrSay(o.catalogue);
    if (!catalogue) {
        return 1;
    }
    // Rebuild opens no audit trail; its exit code comes from PrintReport alone.
    return PrintReport(*catalogue, catalogue->Rebuild());
}

QJsonValue Number(const std::optional<double>& value)
{
    // A figure that could not be computed becomes JSON null, not zero.
    return value ? QJsonValue(*value) : QJsonValue();
}

QJsonObject ToJson(const CatalogueEntry& e)
{
    const RecordSummary& r = e.record;
    QJsonObject channels;
    for (const ChannelSummary& c : r.channels) {
        channels[QString::fromStdString(ChannelKey(c.channel))] =
            QJsonObject{{"unit", QString::fromStdString(c.unit)},
                        {"min", Number(c.min)},
                        {"max", Number(c.max)},
                        {"mean", Number(c.mean)},
                        {"mkt", Number(c.mkt)},
                        {"low_limit", Number(c.lowLimit)},
                        {"high_limit", Number(c.highLimit)}};
    }
    QJsonArray paths;
    for (const RecordPath& p : e.paths) {
        paths.append(QJsonObject{{"path", QString::fromStdString(p.path)},
                                 {"size", static_cast<qint64>(p.size)},
                                 {"missing", p.missing}});
    }
    return QJsonObject{{"sha256", QString::fromStdString(r.sha256)},
                       {"model", QString::fromStdString(r.model)},
                       {"serial", QString::fromStdString(r.serial)},
                       {"test_name", QString::fromStdString(r.testName)},
                       {"address", r.address},
                       {"run_start", static_cast<qint64>(r.runStart)},
                       {"run_end", static_cast<qint64>(r.runEnd)},
                       {"samples", r.samples},
                       {"interval_seconds", static_cast<qint64>(r.intervalSeconds)},
                       {"download_time", static_cast<qint64>(r.downloadTime)},
                       {"excursions", r.excursions},
                       {"truncated", r.truncated},
                       {"channels", channels},
                       {"paths", paths}};
}

int RunList(const LibraryCliOptions& o)
{
    CatalogueFilter filter;
    filter.serial = o.serial;
    filter.model = o.model;
    filter.excursionsOnly = o.excursions;
    if (!o.from.empty()) {
        // --from and --to need each other, so o.to is given whenever o.from is. Both are stored
        // before either is checked, and the loop below reports the first bad one.
        filter.from = DayStart(o.from);
        filter.to = DayStart(o.to);
        for (const std::string* day : {&o.from, &o.to}) {
            if (!DayStart(*day)) {
                PrintError(FormatPrintf(Text(TextId::CliBadDay).data(), day->c_str()));
                return 2;
            }
        }
        *filter.to += 36 * 3600; // into the next day, whatever its length
        // Adding 36 hours to the start of the --to day and taking the start of the date that
        // results gives the midnight that begins the next day. For example, 2024-03-31 00:00 plus
        // 36 hours is 2024-04-01 12:00, which gives 2024-04-01 00:00. This works on 23- and
        // 25-hour days too.
        filter.to = DayStart(FormatLocalTime(*filter.to, "%Y-%m-%d"));
    }
    const std::unique_ptr<Catalogue> catalogue = OpenOrSay(o.catalogue);
    if (!catalogue) {
        return 1;
    }
    const std::vector<CatalogueEntry> entries = catalogue->List(filter, o.json);
    // A failed query is reported and exits 1 rather than printing an empty list.
    if (!catalogue->LastError().empty()) {
        PrintError(
            FormatPrintf(Text(TextId::CatCannotOpen).data(), catalogue->LastError().c_str()));
        return 1;
    }
    if (o.json) {
        QJsonArray all;
        for (const CatalogueEntry& e : entries) {
            all.append(ToJson(e));
        }
        // An empty result prints "[]" and still exits 0.
        std::cout << QJsonDocument(all).toJson(QJsonDocument::Compact).toStdString() << '\n';
        return 0;
    }
    if (entries.empty()) {
        std::cout << Text(TextId::CatNoRecords) << '\n';
        return 0;
    }
    // Tab-separated columns, with one header line and one line per record.
    std::cout << Text(TextId::CatColumnModel) << '\t' << Text(TextId::CatColumnSerial) << '\t'
              << Text(TextId::CatColumnTestName) << '\t' << Text(TextId::CatColumnStart) << '\t'
              << Text(TextId::CatColumnEnd) << '\t' << Text(TextId::CatColumnSamples) << '\t'
              << Text(TextId::CatColumnExcursions) << '\t' << Text(TextId::CatColumnPath) << '\n';
    for (const CatalogueEntry& e : entries) {
        const RecordSummary& r = e.record;
        std::string paths;
        for (const RecordPath& p : e.paths) {
            // All paths of a record share one column, joined by ", ", and each missing file is
            // marked. Texts taken from record files pass through TerminalSafe.
            paths += (paths.empty() ? "" : ", ") + TerminalSafe(p.path) +
                     (p.missing ? " (" + std::string(Text(TextId::CatMissing)) + ")" : "");
        }
        std::cout << r.model << '\t' << TerminalSafe(r.serial) << '\t' << TerminalSafe(r.testName)
                  << '\t' << IsoLocalTimeText(r.runStart) << '\t' << IsoLocalTimeText(r.runEnd)
                  << '\t' << r.samples << '\t' << r.excursions << '\t' << paths << '\n';
    }
    return 0;
}

int RunKeepBytes(const LibraryCliOptions& o)
{
    const std::unique_ptr<Catalogue> catalogue = OpenOrSay(o.catalogue);
    if (!catalogue) {
        return 1;
    }
    // The parser allows only "on" or "off", so anything that is not "on" means off.
    const bool keep = o.keep == "on";
    // The trail is opened before the setting changes, so a read-only catalogue is refused without
    // being touched.
    const std::unique_ptr<AuditTrail> trail = OpenTrailOrSay(*catalogue, o);
    if (!trail) {
        return 1;
    }
    AuditEntry entry;
    entry.action = AuditAction::CatalogueSetting;
    entry.changes.push_back(
        {"keep record bytes", catalogue->KeepsRecordBytes() ? "on" : "off", o.keep});
    if (!catalogue->SetKeepsRecordBytes(keep)) {
        entry.outcome = AuditOutcome::Failed;
        entry.cause = catalogue->LastError();
        // A failed change is still entered, with its cause. The append's own result is ignored
        // because the verb already exits 1.
        trail->Append(entry);
        PrintError(
            FormatPrintf(Text(TextId::CatWriteFailed).data(), catalogue->LastError().c_str()));
        return 1;
    }
    if (!trail->Append(entry)) {
        PrintError(FormatPrintf(Text(TextId::AuditCannotWrite).data(), trail->LastError().c_str()));
        return 1;
    }
    std::cout << FormatPrintf(Text(keep ? TextId::CatKeepBytesOn : TextId::CatKeepBytesOff).data(),
                              catalogue->Location().Describe().c_str())
              << '\n';
    return 0;
}

} // namespace

void AddLibraryCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    auto o = std::make_shared<LibraryCliOptions>();
    // The option after the verb wins over the one before it.
    auto run = [o, &context](int (*verb)(const LibraryCliOptions&)) {
        if (o->catalogue.empty()) {
            o->catalogue = context.catalogue;
        }
        o->edition = context.edition;
        return verb(*o);
    };
    CLI::App* library = app.add_subcommand("library", std::string(Text(TextId::CatHelpLibrary)));
    // Exactly one sub-verb must be given.
    library->require_subcommand(1);
    library->add_option("--catalogue", o->catalogue, std::string(Text(TextId::CatHelpCatalogue)));

    CLI::App* add = library->add_subcommand("add", std::string(Text(TextId::CatHelpAdd)));
    add->add_option("DIR", o->folders, std::string(Text(TextId::CatHelpFolder)))->required();
    add->callback([run, &action] { action = [run] { return run(RunAdd); }; });

    CLI::App* list = library->add_subcommand("list", std::string(Text(TextId::CatHelpList)));
    list->add_option("--serial", o->serial, std::string(Text(TextId::CatHelpSerial)));
    list->add_option("--model", o->model, std::string(Text(TextId::CatHelpModel)));
    auto* from = list->add_option("--from", o->from, std::string(Text(TextId::CliHelpFrom)));
    auto* to = list->add_option("--to", o->to, std::string(Text(TextId::CliHelpTo)));
    // The two options must come together: both --from and --to, or neither.
    from->needs(to);
    to->needs(from);
    list->add_flag("--excursions", o->excursions, std::string(Text(TextId::CatHelpExcursions)));
    list->add_flag("--json", o->json, std::string(Text(TextId::CliHelpJson)));
    list->callback([run, &action] { action = [run] { return run(RunList); }; });

    CLI::App* rebuild =
        library->add_subcommand("rebuild", std::string(Text(TextId::CatHelpRebuild)));
    rebuild->callback([run, &action] { action = [run] { return run(RunRebuild); }; });

    CLI::App* get = library->add_subcommand("get", std::string(Text(TextId::CatHelpGet)));
    get->add_option("RECORD", o->record, std::string(Text(TextId::CatHelpGetRecord)))->required();
    get->add_option("-o,--output", o->output, std::string(Text(TextId::CatHelpGetOutput)))
        ->required();
    get->add_flag("--force", o->force, std::string(Text(TextId::CatHelpGetForce)));
    get->callback([o, &context, &action] {
        action = [o, &context] {
            // get does not go through the run step; it passes the context and its own --catalogue
            // value straight to RunLibraryGet.
            return RunLibraryGet(context, o->catalogue, o->record, o->output, o->force);
        };
    });

    CLI::App* keep =
        library->add_subcommand("keep-bytes", std::string(Text(TextId::CatHelpKeepBytes)));
    keep->add_option("SETTING", o->keep, "on or off")
        ->required()
        ->check(CLI::IsMember({"on", "off"}));
    keep->callback([run, &action] { action = [run] { return run(RunKeepBytes); }; });

    // The catalogue option may also follow the sub-verb.
    for (CLI::App* verb : {add, list, rebuild, get, keep}) {
        // With fallthrough, an option a sub-verb does not know goes to library, so --catalogue
        // after add or list still reaches o->catalogue.
        verb->fallthrough();
    }
}
