// The "study" verb: several loggers compared over one period on one channel,
// as tables, one JSON object or a PDF report.

#include "browser/Export.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/OffscreenGui.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "report/ChartImage.h"
#include "report/StudyReport.h"
#include "study/Study.h"
#include "study/StudyFiles.h"
#include "study/StudyJson.h"
#include "study/StudyTable.h"
#include "study/StudyTime.h"

#include <QGuiApplication>
#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// Exit codes of the verb: 1 for unreadable input or a failed report, 2 for a bad command line, 3
// when the period holds nothing to compare.
constexpr int kExitUnreadable = 1;
constexpr int kExitCommandLine = 2;
constexpr int kExitEmptyPeriod = 3;

// Holds the options exactly as typed; limits and times stay text until RunStudyVerb parses them,
// so each bad value can be named in its own message.
struct StudyCliOptions
{
    std::vector<std::string> files;
    std::string channel;
    std::string from;
    std::string to;
    std::string low;
    std::string high;
    std::vector<std::string> labels; // FILE=TEXT
    double activationEnergyKJ = kDefaultActivationEnergyKJ;
    bool json = false;
    std::string report;
    std::string paper;
    bool force = false;
};

// A limit as typed; false after saying why.
bool ParseLimit(const std::string& text, std::optional<double>& value)
{
    // An empty text leaves the limit unset and is not an error.
    if (text.empty()) {
        return true;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must convert. In "12abc" strtod stops at 'a', so end falls short and the
    // value is refused; "inf" and "nan" convert but are refused as not finite.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) {
        PrintError(FormatPrintf(Text(TextId::CliStudyBadNumber).data(), text.c_str()));
        return false;
    }
    value = v;
    return true;
}

// Empty text leaves the end unset. RunStudyVerb passes endOfDay false for --from and true for
// --to.
bool ParseEnd(const std::string& text, bool endOfDay, std::optional<std::int64_t>& value)
{
    if (text.empty()) {
        return true;
    }
    value = ParseStudyTime(text, endOfDay);
    if (!value) {
        PrintError(FormatPrintf(Text(TextId::CliStudyBadTime).data(), text.c_str()));
        return false;
    }
    return true;
}

// Equal strings or one file on disk. The error code keeps equivalent from throwing, so a path that
// does not exist can only match by its text.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return a == b || std::filesystem::equivalent(a, b, ec);
}

// "FILE=TEXT" onto the files given; the text may hold '=' itself, so each
// '=' is tried until the part before it names a given file.
bool ApplyLabels(const StudyCliOptions& o, std::vector<StudyFile>& files)
{
    for (const std::string& option : o.labels) {
        bool placed = false;
        // For "a=b.csv=Site 1" the first '=' tries "a"; if no file is "a", the next tries
        // "a=b.csv", and if that names a file its label becomes "Site 1".
        for (std::size_t eq = option.find('='); eq != std::string::npos && !placed;
             eq = option.find('=', eq + 1)) {
            const std::string file = option.substr(0, eq);
            // Every given file matching the part gets the label, so a path listed twice is
            // labelled twice; a later --label for the same file overwrites an earlier one.
            for (StudyFile& f : files) {
                if (SameFile(f.path, file)) {
                    f.label = option.substr(eq + 1);
                    placed = true;
                }
            }
        }
        if (!placed) {
            PrintError(FormatPrintf(Text(TextId::CliStudyBadLabel).data(), option.c_str()));
            return false;
        }
    }
    return true;
}

// Writes the header, the limits line if any, the per-logger table and the summary table. Every
// logger cell passes through TerminalSafe, but in the summary only column 1 does.
void PrintReadable(const Study& study)
{
    std::cout << StudyHeaderLine(study) << '\n';
    const std::string limits = StudyLimitsLine(study);
    if (!limits.empty()) {
        std::cout << limits << '\n';
    }
    std::cout << '\n';
    StatsTable loggers = BuildLoggerTable(study);
    for (auto& row : loggers.rows) {
        for (std::string& cell : row) {
            cell = TerminalSafe(cell);
        }
    }
    PrintTable(loggers);
    std::cout << '\n';
    StatsTable summary = BuildSummaryTable(study);
    for (auto& row : summary.rows) {
        row[1] = TerminalSafe(row[1]);
    }
    PrintTable(summary);
}

// Builds the request from the computed study and writes the PDF. Exit 1 on failure, else 0.
int WriteReport(const StudyCliOptions& o, const Study& study)
{
    StudyReportRequest request;
    request.study = &study;
    request.files = StudyReportFiles(study);
    request.madeAt = static_cast<std::int64_t>(std::time(nullptr));
    // The GUI application is made before the paper is chosen and the PDF is written.
    const auto app = MakeGuiApplication();
    // No --paper takes the edition's and locale's default; "letter" gives Letter; any other
    // accepted value gives A4.
    request.paper = o.paper.empty()       ? DefaultPaper(CurrentEdition(), QLocale::system())
                    : o.paper == "letter" ? ReportPaper::Letter
                                          : ReportPaper::A4;
    const std::string out = TrimmedPath(o.report);
    const PdfWriteResult written = WriteStudyReportPdf(out, request);
    if (!written.Ok()) {
        // A failed write with no error of its own is reported as WriteFailed, so the message
        // always names a reason.
        const WriteError why =
            written.write.error != WriteError::None ? written.write.error : WriteError::WriteFailed;
        PrintError(OneLineText(FormatPrintf(Text(TextId::CliReportFailed).data(), out.c_str())) +
                   " (" + std::string(WriteErrorReason(why)) + ")");
        return kExitUnreadable;
    }
    // With --json, standard output must hold only the JSON object, so the done line is left out.
    if (!o.json) {
        std::puts(
            OneLineText(FormatPrintf(Text(TextId::CliReportDone).data(), out.c_str())).c_str());
    }
    return 0;
}

// Maps why no study was computed onto the verb's exit codes; any problem not listed counts as a
// command-line error.
int ExitCodeOf(StudyProblem problem)
{
    switch (problem) {
    case StudyProblem::NoOverlap:
    case StudyProblem::NoSampleInPeriod:
        return kExitEmptyPeriod;
    case StudyProblem::UnitMismatch:
        return kExitUnreadable;
    default:
        return kExitCommandLine;
    }
}

int RunStudyVerb(const StudyCliOptions& o)
{
    StudyOptions options;
    options.channel = o.channel;
    options.activationEnergyKJ = o.activationEnergyKJ;
    // Each parser prints its own message, and the first failure stops the chain.
    if (!ParseLimit(o.low, options.low) || !ParseLimit(o.high, options.high) ||
        !ParseEnd(o.from, false, options.from) || !ParseEnd(o.to, true, options.to)) {
        return kExitCommandLine;
    }
    std::vector<StudyFile> files;
    for (const std::string& path : o.files) {
        files.push_back({path, {}});
    }
    if (!ApplyLabels(o, files)) {
        return kExitCommandLine;
    }
    // The output path is checked before any record is read, so a wrong extension or an output that
    // would overwrite an input ends the verb before the work is done.
    if (!o.report.empty()) {
        const std::string out = TrimmedPath(o.report);
        if (ChartImageKindOf(out) != ChartImageKind::Pdf) {
            PrintError(FormatPrintf(Text(TextId::CliReportNotPdf).data(), out.c_str()));
            return kExitCommandLine;
        }
        for (const std::string& path : o.files) {
            // Every input is compared with the output; --force decides whether writing over an
            // input is allowed.
            if (!MayWriteOutput(path, out, o.force, TextId::CliReportOutputIsInput)) {
                return kExitUnreadable;
            }
        }
    }
    const StudyFiles read = ReadStudyFiles(files);
    if (read.Failed()) {
        PrintCannotOpen(read.failedPath, read.error);
        return kExitUnreadable;
    }
    // Warnings go to standard error, so they never mix into the tables or the JSON.
    for (const std::string& warning : read.warnings) {
        PrintError(std::string(Text(TextId::CliWarning)) + ": " + warning);
    }
    const StudyOutcome outcome = ComputeStudy(read.records, options);
    if (!outcome.study) {
        PrintError(outcome.Message());
        return ExitCodeOf(outcome.problem);
    }
    if (o.json) {
        std::cout << StudyToJson(*outcome.study) << '\n';
    } else {
        PrintReadable(*outcome.study);
    }
    // Flushed before the report so that the study is out in full before any report message.
    std::cout.flush();
    return o.report.empty() ? 0 : WriteReport(o, *outcome.study);
}

} // namespace

// The context is not used: the verb needs no instrument or catalogue.
void AddStudyCommand(CLI::App& app, CliContext& /*context*/, CliAction& action)
{
    // Shared so the options outlive this function; the parser fills them and the stored action
    // reads them.
    auto o = std::make_shared<StudyCliOptions>();
    CLI::App* cmd = app.add_subcommand("study", std::string(Text(TextId::CliHelpStudy)));
    cmd->add_option("FILE", o->files, std::string(Text(TextId::CliHelpStudyFiles)))->required();
    cmd->add_option("--channel", o->channel, std::string(Text(TextId::CliHelpStudyChannel)));
    auto* from = cmd->add_option("--from", o->from, std::string(Text(TextId::CliHelpStudyFrom)));
    auto* to = cmd->add_option("--to", o->to, std::string(Text(TextId::CliHelpStudyTo)));
    from->type_name("DATE[ TIME]");
    to->type_name("DATE[ TIME]");
    cmd->add_option("--low", o->low, std::string(Text(TextId::CliHelpStudyLow)))->type_name("X");
    cmd->add_option("--high", o->high, std::string(Text(TextId::CliHelpStudyHigh)))->type_name("Y");
    cmd->add_option("--label", o->labels, std::string(Text(TextId::CliHelpStudyLabel)))
        ->type_name("FILE=TEXT");
    cmd->add_option("--activation-energy", o->activationEnergyKJ,
                    std::string(Text(TextId::CliHelpActivationEnergy)))
        ->check(CLI::PositiveNumber);
    cmd->add_flag("--json", o->json, std::string(Text(TextId::CliHelpJson)));
    auto* report =
        cmd->add_option("--report", o->report, std::string(Text(TextId::CliHelpStudyReport)))
            ->type_name("OUT.pdf");
    // --paper and --force are accepted only together with --report.
    cmd->add_option("--paper", o->paper, std::string(Text(TextId::CliHelpPaper)))
        ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case))
        ->needs(report);
    cmd->add_flag("--force", o->force, std::string(Text(TextId::CliHelpReportForce)))
        ->needs(report);
    cmd->callback([o, &action] { action = [o] { return RunStudyVerb(*o); }; });
}
