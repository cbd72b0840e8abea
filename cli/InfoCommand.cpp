/*
 * Prints what a record file holds: its model, download time, local time zone, sample count, any
 * truncation note, then the parameter list. AddInfoCommand keeps the FILE path in a shared string
 * and defers RunInfo to the action. RunInfo returns 1 when the file cannot be opened and 0
 * otherwise.
 */
#include "browser/RecordSession.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "model/DeviceModel.h"
#include "model/ParamRows.h"
#include "model/ParamTexts.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/TimeZoneText.h"

#include <iostream>
#include <memory>

namespace {

int RunInfo(const std::string& path)
{
    RecordSession session;
    const RecordOpenResult opened = session.Open(path);
    // Nothing is printed to standard output for a file that fails to open; only the error is
    // reported.
    if (!opened) {
        PrintCannotOpen(path, opened.read.error);
        return 1;
    }
    const TestRecord& record = *session.Record();
    const int model = record.DeviceType;
    const std::string_view name = ModelPrefix(model);
    std::cout << Text(TextId::CliModel) << ": " << name << '\n';
    std::cout << Text(TextId::CliDownloadTime) << ": "
              << IsoLocalTimeWithOffset(record.Header.DownloadTime) << '\n';
    // Every time shown is the computer's local time.
    std::cout << Text(TextId::TimeZoneLabel) << ": "
              << LocalTimeZoneText(record.Header.Param.StartTime) << '\n';
    std::cout << Text(TextId::CliSamples) << ": " << record.SampleCount() << '\n';
    // The note is printed only when the session produced one.
    if (!session.TruncationNote().empty()) {
        std::cout << session.TruncationNote() << '\n';
    }
    // Each time stands on its own line: it carries its offset.
    const ParamTexts texts =
        WithIsoTimes(session.Browser().ParamTextsOfRecord(), record.Header.Param, true);
    for (const ParamListLine& line : ParamListLines(texts, model)) {
        // Parameter contents are passed through TerminalSafe before they reach the terminal.
        std::cout << line.name << ": " << TerminalSafe(line.content) << '\n';
    }
    return 0;
}

} // namespace

void AddInfoCommand(CLI::App& app, CliContext& /*context*/, CliAction& action)
{
    auto path = std::make_shared<std::string>();
    CLI::App* info = app.add_subcommand(
        "info", "Show the model, download time, sample count and parameters of a record file");
    info->add_option("FILE", *path, "Record file (.LQRec)")->required();
    info->callback([path, &action] { action = [path] { return RunInfo(*path); }; });
}
