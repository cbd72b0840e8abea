// The "report" verb: a PDF report of a record over a range.
#include "analysis/RunStats.h"
#include "browser/Export.h"
#include "browser/RecordSession.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/RangeOptions.h"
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
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

// Exit code of a range that holds no sample, as for `stats`.
constexpr int kExitEmptyRange = 3;

struct ReportCliOptions
{
    std::string record;
    std::string out;
    RangeOptions range;
    std::string paper; // empty: the locale's default
    bool withSamples = false;
    bool force = false;
};

// Fonts and the PDF writer need a GUI application; a terminal or a CI job
// has no display, so the verb draws off screen unless told otherwise.
std::unique_ptr<QGuiApplication> MakeGuiApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "quorvel-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int RunReportVerb(const ReportCliOptions& o)
{
    const std::optional<BrowseInput> input = BrowseInputOf(o.range);
    if (!input) {
        return 2;
    }
    const std::string out = TrimmedPath(o.out);
    if (ChartImageKindOf(out) != ChartImageKind::Pdf) {
        PrintError(FormatPrintf(Text(TextId::CliReportNotPdf).data(), out.c_str()));
        return 2;
    }
    RecordSession session;
    if (!OpenRecordForCli(session, o.record, *input)) {
        return 1;
    }
    if (!MayWriteOutput(o.record, out, o.force, TextId::CliReportOutputIsInput)) {
        return 1;
    }

    ReportRequest request;
    request.session = &session;
    if (session.Stats().samples == 0) {
        PrintError(std::string(Text(TextId::CliReportEmptyRange)));
        return kExitEmptyRange;
    }
    const auto app = MakeGuiApplication();
    request.source.fileName = std::filesystem::path(o.record).filename().string();
    request.source.sha256 = FileSha256(o.record);
    request.source.madeAt = static_cast<std::int64_t>(std::time(nullptr));
    request.paper = o.paper.empty()       ? DefaultPaper(CurrentEdition(), QLocale::system())
                    : o.paper == "letter" ? ReportPaper::Letter
                                          : ReportPaper::A4;
    request.withSamples = o.withSamples;
    const PdfWriteResult written = WriteReportPdf(out, request);
    if (!written.Ok()) {
        const WriteError why =
            written.write.error != WriteError::None ? written.write.error : WriteError::WriteFailed;
        PrintError(OneLineText(FormatPrintf(Text(TextId::CliReportFailed).data(), out.c_str())) +
                   " (" + std::string(WriteErrorReason(why)) + ")");
        return 1;
    }
    std::puts(OneLineText(FormatPrintf(Text(TextId::CliReportDone).data(), out.c_str())).c_str());
    return 0;
}

} // namespace

void AddReportCommand(CLI::App& app, CliContext& /*context*/, CliAction& action)
{
    auto o = std::make_shared<ReportCliOptions>();
    CLI::App* cmd = app.add_subcommand("report", std::string(Text(TextId::CliHelpReport)));
    cmd->add_option("FILE", o->record, std::string(Text(TextId::CliHelpRecordFile)))->required();
    cmd->add_option("-o,--output", o->out, std::string(Text(TextId::CliHelpReportOutput)))
        ->required();
    AddRangeOptions(*cmd, o->range);
    cmd->add_option("--paper", o->paper, std::string(Text(TextId::CliHelpPaper)))
        ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case));
    cmd->add_flag("--with-samples", o->withSamples, std::string(Text(TextId::CliHelpWithSamples)));
    cmd->add_flag("--force", o->force, std::string(Text(TextId::CliHelpReportForce)));
    cmd->callback([o, &action] { action = [o] { return RunReportVerb(*o); }; });
}
