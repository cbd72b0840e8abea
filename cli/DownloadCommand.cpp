#include "catalogue/CatalogueHook.h"
#include "catalogue/RecordScan.h"
#include "cli/CliAudit.h"
#include "cli/DeviceCli.h"
#include "model/AtomicFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// Only the record's own extension: "-o x.txt" or "-o report.pdf" is a slip
// that would hide a record under a name no program opens as one.
bool RecordName(const std::string& output)
{
    const std::string extension = "." + std::string(Text(TextId::DeviceRecordExtension));
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    return output.size() > extension.size() &&
           std::equal(extension.begin(), extension.end(), output.end() - extension.size(), same);
}

// Checked before anything is sent: a download stops the recording, so finding
// out afterwards that the file cannot be written would be too late.
bool OutputUsable(const std::string& output, bool force)
{
    std::error_code error;
    const bool folder = output.empty() || std::filesystem::is_directory(output, error);
    if (!folder && !RecordName(output)) {
        PrintError(FormatPrintf(Text(TextId::CliNotARecordName).data(), output.c_str()));
        return false;
    }
    const std::filesystem::path probe =
        folder ? std::filesystem::path(output.empty() ? "." : output) / "probe.LQRec"
               : std::filesystem::path(output);
    if (!folder && !force &&
        std::filesystem::exists(std::filesystem::symlink_status(probe, error))) {
        PrintError(FormatPrintf(Text(TextId::CliOutputExists).data(), output.c_str()));
        return false;
    }
    if (const WriteError why = CheckWritable(probe); why != WriteError::None) {
        PrintError(FormatPrintf(Text(TextId::CliCannotWrite).data(), output.c_str(),
                                std::string(WriteErrorReason(why)).c_str()));
        return false;
    }
    return true;
}

void ReportCatalogued(const CatalogueOutcome& outcome, const std::string& path)
{
    if (outcome.indexed) {
        return;
    }
    PrintError(outcome.queued
                   ? FormatPrintf(Text(TextId::CatNotCataloguedQueued).data(), path.c_str(),
                                  outcome.reason.c_str())
                   : FormatPrintf(Text(TextId::CatNotCataloguedLost).data(), path.c_str(),
                                  outcome.reason.c_str(), outcome.queueReason.c_str()));
}

int RunDownload(const CliContext& context, const std::string& output)
{
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    CliDeviceSession session(context);
    if (!ConnectAudited(session, *audit)) {
        return 1;
    }
    CliDeviceUi& ui = session.Ui();
    // A folder (or nothing) gets the run's own fresh name, as the GUI proposes it.
    std::error_code error;
    if (output.empty() || std::filesystem::is_directory(output, error)) {
        session.State().DataFolder = output;
        ui.savePath = std::filesystem::path();
    } else {
        ui.savePath = output;
    }
    DeviceController& controller = session.Controller();
    const int warningsBefore = ui.warnings;

    CommandResult result = controller.OnDataDownload();
    TextId failure = TextId::DeviceCliStatusFailed;
    if (result == CommandResult::Done) {
        failure = TextId::DeviceCliParamsFailed; // the only silent failure of the worker
        // No event loop here: timer 3 fires at once and its posted worker runs.
        controller.OnTimer(TimerDownload);
        result = ui.recvPosted ? controller.OnRecvTestData() : CommandResult::Failed;
    }
    AuditEntry entry = CliAudit::ForInstrument(AuditAction::Download, session);
    if (result == CommandResult::Done) {
        entry.file = session.State().RecordPath;
        entry.sha256 = Sha256OfFile(entry.file);
        entry.samples = ui.downloadedSamples;
    }
    if (!audit->RecordResult(entry, result, session, failure)) {
        return 1;
    }
    switch (result) {
    case CommandResult::Done:
        std::cout << FormatPrintf(Text(TextId::DeviceCliSaved).data(), ui.downloadedSamples,
                                  session.State().RecordPath.c_str())
                  << '\n';
        ReportCatalogued(CatalogueRecordFile(session.State().RecordPath, Catalogue::Origin::Saved,
                                             context.catalogue),
                         session.State().RecordPath);
        return 0; // the record is saved, whatever the library could do with it
    case CommandResult::Cancelled:
        if (ui.warnings == warningsBefore) {
            PrintError(std::string(Text(TextId::DeviceCliCancelled)));
        }
        return 1;
    default:
        if (ui.warnings == warningsBefore) {
            PrintError(std::string(Text(failure)));
        }
        return 1;
    }
}

} // namespace

void AddDownloadCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    auto output = std::make_shared<std::string>();
    CLI::App* download =
        app.add_subcommand("download", "Download the recorded run into a record file");
    download->fallthrough(); // global options may follow the verb
    download->add_option("-o,--output", *output,
                         "Record file to write (.LQRec), or a folder for the run's own name");
    auto force = std::make_shared<bool>(false);
    download->add_flag("--force", *force, "Replace an existing record file");
    download->callback([&context, &action, output, force] {
        action = [&context, output, force] {
            return OutputUsable(*output, *force) ? RunDownload(context, *output) : 1;
        };
    });
}
