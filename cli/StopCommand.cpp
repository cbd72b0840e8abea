/*
 * Registers the "stop" verb, whose stored action opens the audit, refuses to go on without a
 * reason when the trail requires one, connects to the instrument and asks its controller to stop
 * recording. The outcome is written to the audit before anything is printed. The parser's callback
 * only stores the action, so RunStop runs later, reading the reason through the shared string the
 * parser filled.
 */
#include "cli/CliAudit.h"
#include "cli/DeviceCli.h"
#include "model/Texts.h"

#include <iostream>

namespace {

int RunStop(const CliContext& context, const std::string& reason)
{
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    if (reason.empty() && audit->Trail().ReasonRequired()) {
        PrintError(std::string(Text(TextId::SignReasonRequired)));
        return 2;
    }
    CliDeviceSession session(context);
    if (!ConnectAudited(session, *audit)) {
        return 1;
    }
    // Warnings are counted before the command so that a failure the session's UI already warned
    // about is not reported a second time.
    const int warningsBefore = session.Ui().warnings;
    const CommandResult result = session.Controller().OnStopRecording();
    AuditEntry entry = CliAudit::ForInstrument(AuditAction::Stop, session);
    entry.reason = reason;
    // An outcome that cannot be recorded ends the verb with 1, even when the stop itself
    // succeeded.
    if (!audit->RecordResult(entry, result, session, TextId::DeviceCliStopFailed)) {
        return 1;
    }
    switch (result) {
    case CommandResult::Done:
        std::cout << Text(TextId::DeviceCliStopped) << '\n';
        return 0;
    case CommandResult::Cancelled:
        if (session.Ui().warnings == warningsBefore) {
            PrintError(std::string(Text(TextId::DeviceCliCancelled)));
        }
        return 1;
    default:
        if (session.Ui().warnings == warningsBefore) {
            PrintError(std::string(Text(TextId::DeviceCliStopFailed)));
        }
        return 1;
    }
}

} // namespace

void AddStopCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    CLI::App* stop = app.add_subcommand("stop", "Stop the instrument's recording");
    stop->fallthrough(); // global options may follow the verb
    // The reason lives in a shared string because the parser writes it and the stored action reads
    // it after this function has returned.
    auto reason = std::make_shared<std::string>();
    stop->add_option("--reason", *reason, "Why the recording is stopped, for the audit trail");
    stop->callback([&context, &action, reason] {
        action = [&context, reason] { return RunStop(context, *reason); };
    });
}
