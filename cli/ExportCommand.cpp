/*
 * The export verb writes a record's parameters and samples to a workbook, CSV or UTF-16 text file.
 * AddExportCommand binds the parsed options to one shared ExportOptions and, once the verb is
 * chosen, installs an action that later calls RunExport. RunExport checks the range and the output
 * name (exit 2), opens the record and checks the output may be written (exit 1), then opens the
 * audit trail before writing. Both a failed and a successful write are entered in the trail.
 */
#include "browser/Export.h"
#include "browser/RecordSession.h"
#include "cli/CliAudit.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/RangeOptions.h"
#include "display/BrowseRange.h"
#include "model/AtomicFile.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

// Filled by the parser through a shared pointer, so the deferred action reads the values after
// parsing.
struct ExportOptions
{
    std::string record;
    std::string out;
    RangeOptions range;
    bool force = false;
};

// Only the formats the message lists. Any other name would be written as
// UTF-16 text, so a slip such as "-o other.LQRec --force" would turn another
// record into a text file.
bool NamedFormat(const std::string& out, ExportKind kind)
{
    constexpr std::string_view kText = ".txt";
    // A kind other than Text means ExportKindOf matched a format; None means it matched none.
    if (kind != ExportKind::Text) {
        return kind != ExportKind::None;
    }
    return out.size() > kText.size() &&
           std::equal(kText.begin(), kText.end(), out.end() - kText.size(), [](char a, char b) {
               // Only the file name's character is lowercased, and kText is already lowercase, so
               // "RUN.TXT" and "run.txt" both pass but a bare ".txt" does not.
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

int RunExport(const CliContext& context, const ExportOptions& o)
{
    const std::optional<BrowseInput> input = BrowseInputOf(o.range);
    // The range options were not accepted, which is a command-line error, hence exit 2.
    if (!input) {
        return 2;
    }
    const std::string out = TrimmedPath(o.out);
    const ExportKind kind = ExportKindOf(out);
    if (!NamedFormat(out, kind)) {
        PrintError(FormatPrintf(Text(TextId::BrowserCliNoExtension).data(), out.c_str()));
        return 2;
    }
    RecordSession session;
    if (!OpenRecordForCli(session, o.record, *input)) {
        return 1;
    }
    if (!MayWriteOutput(o.record, out, o.force, TextId::CliOutputIsInput)) {
        return 1;
    }
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    const RecordBrowser& browser = session.Browser();
    if (const WriteResult written = ExportLists(out, kind, browser.Data(), browser.Params());
        !written) {
        const std::string why(WriteErrorReason(written.error));
        PrintError(
            OneLineText(FormatPrintf(Text(TextId::BrowserExportFailed).data(), out.c_str())) +
            " (" + why + ")");
        // Its own result is ignored because the verb already exits 1; the entry carries the write
        // error as its reason.
        audit->RecordOutput(AuditAction::Export, o.record, out, why);
        return 1;
    }
    // Even after a successful write, an entry that cannot be recorded makes the verb exit 1.
    if (!audit->RecordOutput(AuditAction::Export, o.record, out, {})) {
        return 1;
    }
    std::puts(
        OneLineText(FormatPrintf(Text(TextId::BrowserExportDone).data(), out.c_str())).c_str());
    return 0;
}

} // namespace

void AddExportCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    auto o = std::make_shared<ExportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "export", "Write a record's parameters and samples as the record browser exports them: "
                  ".xlsx/.xls workbook, .csv (UTF-8), .txt (UTF-16 text)");
    cmd->add_option("FILE", o->record, "Record file (.LQRec)")->required();
    cmd->add_option("-o,--output", o->out, "Export file")->required();
    cmd->add_flag("--force", o->force,
                  "Replace an existing export file (never the record being exported)");
    AddRangeOptions(*cmd, o->range);
    // The callback only stores the action; the export runs when the caller invokes it, after all
    // options are parsed.
    cmd->callback(
        [o, &context, &action] { action = [o, &context] { return RunExport(context, *o); }; });
}
