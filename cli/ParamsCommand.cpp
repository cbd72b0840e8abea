#include "cli/CliAudit.h"
#include "cli/CliText.h"
#include "cli/DeviceCli.h"
#include "model/ParamRows.h"
#include "model/ParamTexts.h"
#include "model/Texts.h"

#include <iostream>

namespace {

void PrintList(TextId heading, const ParamTexts& texts, int model)
{
    std::cout << Text(heading) << '\n';
    for (const ParamListLine& line : ParamListLines(texts, model)) {
        std::cout << "  " << line.name << ": " << TerminalSafe(line.content) << '\n';
    }
}

int RunParams(const CliContext& context)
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
    const int warningsBefore = ui.warnings;
    const CommandResult result = session.Controller().OnReadParameters();
    const int model = session.State().DevType;
    const CTestCtrl& ctrl = session.State().TestCtrl;
    // What was read is shown even when a later read failed.
    // The tool's own output: its times in the four-digit-year form, with the
    // offset, as every time the tool prints on its own.
    if (ui.listFilled[0] && (ctrl.Status.ParamFlags & kParamFlagSetting)) {
        PrintList(TextId::HeadSettingParameters, WithIsoTimes(ui.lists[0], ctrl.SettingParam, true),
                  model);
    }
    if (ui.listFilled[1] && (ctrl.Status.ParamFlags & kParamFlagRecord)) {
        PrintList(TextId::HeadRecordParameters, WithIsoTimes(ui.lists[1], ctrl.RecordParam, true),
                  model);
    }
    if (result == CommandResult::Failed && ui.warnings == warningsBefore) {
        PrintError(std::string(Text(TextId::DeviceCliParamsFailed)));
    }
    const bool recorded =
        audit->RecordResult(CliAudit::ForInstrument(AuditAction::ReadParameters, session), result,
                            session, TextId::DeviceCliParamsFailed);
    return result == CommandResult::Done && recorded ? 0 : 1;
}

} // namespace

void AddParamsCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    CLI::App* params =
        app.add_subcommand("params", "Show the setting and record parameters of the instrument");
    params->fallthrough(); // global options may follow the verb
    params->callback([&context, &action] { action = [&context] { return RunParams(context); }; });
}
