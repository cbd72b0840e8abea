// The "report" verb: a PDF report of a record over a range.
#include "analysis/RunStats.h"
#include "audit/RecordSignatures.h"
#include "browser/Export.h"
#include "browser/RecordSession.h"
#include "cli/CliAudit.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/OffscreenGui.h"
#include "cli/RangeOptions.h"
#include "display/RecordTable.h"
#include "model/AtomicFile.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "report/ChartImage.h"
#include "report/ReportPdf.h"

#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Exit code of a range that holds no sample, as for `stats`.
constexpr int kExitEmptyRange = 3;

// Holds the parsed "report" arguments until the verb runs; AddReportCommand fills it and
// RunReportVerb only reads it.
struct ReportCliOptions
{
    std::string record;
    std::string out;
    RangeOptions range;
    // Only "a4" or "letter" get past the option check; any value other than exactly "letter"
    // yields A4 in RunReportVerb.
    std::string paper; // empty: the locale's default
    bool withSamples = false;
    bool force = false;
    // Each entry is split by ParseLimit; a channel may be given by name or by its 1-based place,
    // so "--low 1=2.5" is accepted as well as "--low Temp=2.5".
    std::vector<std::string> low; // CHANNEL=VALUE
    std::vector<std::string> high;
};

// A limit as parsed from the command line, before its channel name is resolved against the opened
// record.
struct GivenLimit
{
    // Kept whole so that an unknown channel can be reported with the exact text the user typed.
    std::string option; // as typed, for the messages
    std::string channel;
    LimitKind kind = LimitKind::High;
    double value = 0;
};

// "Temp=8.5" -> {"Temp", 8.5}; nothing for a missing name, a missing or
// non-numeric value, or one that is not finite.
std::optional<GivenLimit> ParseLimit(const std::string& option, LimitKind kind)
{
    // The first '=' splits name from value, so "A=B=1" gives the name "A" and the value text
    // "B=1", which then fails as a number.
    const std::size_t eq = option.find('=');
    if (eq == std::string::npos || eq == 0) {
        return std::nullopt;
    }
    GivenLimit limit{option, option.substr(0, eq), kind, 0};
    const std::string number = option.substr(eq + 1);
    const char* begin = number.c_str();
    char* end = nullptr;
    limit.value = std::strtod(begin, &end);
    // The value must be consumed entirely by strtod: "8.5x" stops early and is rejected, and "" is
    // rejected before its end pointer is trusted; "inf" and "nan" parse but fail the finite test.
    if (number.empty() || end != begin + number.size() || !std::isfinite(limit.value)) {
        return std::nullopt;
    }
    return limit;
}

std::string Lower(std::string text)
{
    // Casting through unsigned char keeps tolower defined for bytes above 127; only ASCII letters
    // change case.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The record's value channels by the names its list gives them ("Temp",
// "Humi", ...), case ignored, or by their 1-based place among them.
std::optional<int> ChannelNamed(const RecordTable& table, const std::string& name,
                                std::string& known)
{
    // Every value column is listed in known even after a match, so the error message can offer the
    // full list.
    std::optional<int> found;
    int place = 0;
    for (const ListColumn& column : table.Columns()) {
        // Columns with a table index below 2 are not value channels and neither count towards the
        // 1-based place nor appear in known.
        if (column.tableIndex < 2) {
            continue;
        }
        ++place;
        const std::string title = SplitColumnTitle(column.title).first;
        known += (known.empty() ? "" : ", ") + title;
        // The first column that matches by name or by place wins. For example, with value columns
        // Temp (tableIndex 2) and Humi (tableIndex 3), both "humi" and "2" give channel 1.
        if (!found && (Lower(title) == Lower(name) || std::to_string(place) == name)) {
            found = column.tableIndex - 2;
        }
    }
    return found;
}

// Exit codes: 2 for bad arguments or an unknown channel, 1 for a record, output, audit or write
// failure, kExitEmptyRange when the range holds no sample, 0 when the PDF is written and audited.
int RunReportVerb(const CliContext& context, const ReportCliOptions& o)
{
    const std::optional<BrowseInput> input = BrowseInputOf(o.range);
    if (!input) {
        return 2;
    }
    // All limits are parsed before the record is opened, so a malformed one fails fast with exit
    // 2; their channels can be resolved only after opening, from the record's own columns.
    std::vector<GivenLimit> given;
    for (const auto& [options, kind] :
         {std::pair{&o.low, LimitKind::Low}, std::pair{&o.high, LimitKind::High}}) {
        for (const std::string& option : *options) {
            const std::optional<GivenLimit> limit = ParseLimit(option, kind);
            if (!limit) {
                PrintError(FormatPrintf(Text(TextId::CliReportBadLimit).data(), option.c_str()));
                return 2;
            }
            given.push_back(*limit);
        }
    }
    const std::string out = TrimmedPath(o.out);
    // The output name alone decides the format here, so only a name that ChartImageKindOf
    // classifies as PDF is accepted.
    if (ChartImageKindOf(out) != ChartImageKind::Pdf) {
        PrintError(FormatPrintf(Text(TextId::CliReportNotPdf).data(), out.c_str()));
        return 2;
    }
    RecordSession session;
    if (!OpenRecordForCli(session, o.record, *input)) {
        return 1;
    }
    // The record must be opened first, and this check runs before any limit is resolved or
    // anything is written.
    if (!MayWriteOutput(o.record, out, o.force, TextId::CliReportOutputIsInput)) {
        return 1;
    }
    if (!given.empty()) {
        StatsOptions options;
        for (const GivenLimit& limit : given) {
            std::string known;
            const std::optional<int> channel =
                ChannelNamed(session.Browser().Data(), limit.channel, known);
            if (!channel) {
                PrintError(FormatPrintf(Text(TextId::CliReportNoChannel).data(),
                                        limit.option.c_str(), limit.channel.c_str(),
                                        known.c_str()));
                return 2;
            }
            options.limits.push_back({*channel, limit.kind, limit.value});
        }
        // Set before Stats() is read below, so that the sample count and the report use these
        // limits.
        session.SetStatsOptions(options);
    }

    ReportRequest request;
    request.session = &session;
    // The empty-range exit comes before the audit is opened, so a report of an empty range leaves
    // no audit entry.
    if (session.Stats().samples == 0) {
        PrintError(std::string(Text(TextId::CliReportEmptyRange)));
        return kExitEmptyRange;
    }
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    // Kept alive until the function returns, across the PDF write.
    const auto app = MakeGuiApplication();
    request.source.fileName = std::filesystem::path(o.record).filename().string();
    request.source.sha256 = FileSha256(o.record);
    request.source.madeAt = static_cast<std::int64_t>(std::time(nullptr));
    // An empty --paper falls back to the edition and system locale default; otherwise "letter"
    // gives Letter and every other value A4.
    request.paper = o.paper.empty()       ? DefaultPaper(CurrentEdition(), QLocale::system())
                    : o.paper == "letter" ? ReportPaper::Letter
                                          : ReportPaper::A4;
    request.withSamples = o.withSamples;
    // The record's signatures are checked against the audit trail, and only the valid ones are
    // summarised into the report.
    request.signatures = ValidSignatureSummaries(CheckRecordSignatures(o.record, &audit->Trail()));
    const PdfWriteResult written = WriteReportPdf(out, request);
    if (!written.Ok()) {
        // A failed write that carries no specific error is still reported, as WriteFailed, so the
        // message and audit entry always name a reason.
        const WriteError why =
            written.write.error != WriteError::None ? written.write.error : WriteError::WriteFailed;
        PrintError(OneLineText(FormatPrintf(Text(TextId::CliReportFailed).data(), out.c_str())) +
                   " (" + std::string(WriteErrorReason(why)) + ")");
        // The failure is audited with its reason, but the exit code stays 1 whether or not this
        // audit write succeeds.
        audit->RecordOutput(AuditAction::Report, o.record, out, std::string(WriteErrorReason(why)));
        return 1;
    }
    // Success is announced only once the audit entry is stored; if the trail cannot be written,
    // the command exits 1 even though the PDF exists.
    if (!audit->RecordOutput(AuditAction::Report, o.record, out, {})) {
        return 1;
    }
    std::puts(OneLineText(FormatPrintf(Text(TextId::CliReportDone).data(), out.c_str())).c_str());
    return 0;
}

} // namespace

void AddReportCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    // Shared ownership keeps the options alive after this function returns, because both the
    // callback and the action it stores hold a copy of the pointer.
    auto o = std::make_shared<ReportCliOptions>();
    CLI::App* cmd = app.add_subcommand("report", std::string(Text(TextId::CliHelpReport)));
    cmd->add_option("FILE", o->record, std::string(Text(TextId::CliHelpRecordFile)))->required();
    cmd->add_option("-o,--output", o->out, std::string(Text(TextId::CliHelpReportOutput)))
        ->required();
    AddRangeOptions(*cmd, o->range);
    cmd->add_option("--paper", o->paper, std::string(Text(TextId::CliHelpPaper)))
        ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case));
    cmd->add_option("--low", o->low, std::string(Text(TextId::CliHelpLow)))
        ->type_name("CHANNEL=VALUE");
    cmd->add_option("--high", o->high, std::string(Text(TextId::CliHelpHigh)))
        ->type_name("CHANNEL=VALUE");
    cmd->add_flag("--with-samples", o->withSamples, std::string(Text(TextId::CliHelpWithSamples)));
    cmd->add_flag("--force", o->force, std::string(Text(TextId::CliHelpReportForce)));
    // Parsing only stores the action; the verb runs later, when the caller invokes action.
    cmd->callback(
        [o, &context, &action] { action = [o, &context] { return RunReportVerb(context, *o); }; });
}
