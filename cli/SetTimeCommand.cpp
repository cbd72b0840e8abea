/*
 * Sets the instrument's clock from this computer's time and leaves an audit entry that records the
 * clock before and after. The audit trail is opened before connecting so the connection is audited
 * too; the local zone bias is put into the session state before OnSetTime runs. The exit code is 0
 * only when the command is done and its audit entry is stored.
 */
#include "cli/CliAudit.h"
#include "cli/DeviceCli.h"
#include "model/ModelTable.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/ZoneBias.h"

#include <ctime>

namespace {

int RunSetTime(const CliContext& context)
{
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    CliDeviceSession session(context);
    if (!ConnectAudited(session, *audit)) {
        return 1;
    }
    session.State().TzBiasMinutes = LocalZoneBiasMinutes();
    // If the controller raised a warning of its own, that warning has said why it failed; the
    // generic message is printed only when no new warning appeared.
    const int warningsBefore = session.Ui().warnings;
    const CommandResult result = session.Controller().OnSetTime();
    if (result == CommandResult::Failed && session.Ui().warnings == warningsBefore) {
        PrintError(std::string(Text(TextId::DeviceCliStatusFailed)));
    }
    AuditEntry entry = CliAudit::ForInstrument(AuditAction::SetTime, session);
    const CTestCtrl& ctrl = session.State().TestCtrl;
    // Without fresh status there is no earlier clock reading, and the entry carries no clock
    // change.
    if (ctrl.StatusFresh != 0) {
        // The clock as read just before it was set; a model that keeps the
        // wall clock has no zone of its own.
        const std::uint32_t clock = ctrl.Status.Clock;
        const bool wall = ModelRowOf(session.State().DevType).wallClock;
        entry.changes.push_back(
            {"clock",
             wall ? FormatCivilTime(BreakDownUtc(clock), kIsoTimeFormat)
                  : IsoLocalTimeWithOffset(clock),
             result == CommandResult::Done ? IsoLocalTimeWithOffset(std::time(nullptr)) : ""});
    }
    const bool recorded =
        audit->RecordResult(entry, result, session, TextId::DeviceCliStatusFailed);
    return result == CommandResult::Done && recorded ? 0 : 1;
}

} // namespace

void AddSetTimeCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    CLI::App* setTime =
        app.add_subcommand("set-time", "Set the instrument's clock to this computer's time");
    setTime->fallthrough(); // global options may follow the verb
    setTime->callback([&context, &action] { action = [&context] { return RunSetTime(context); }; });
}
