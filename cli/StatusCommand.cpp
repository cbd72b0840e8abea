/*
 * Connects to the instrument, refreshes its status and prints its clock, recording state,
 * parameter flags and readings as "name: value unit" lines on stdout. The audit trail is opened
 * before connecting so the connection is audited. Each line passes through Line, which skips an
 * empty value, so channels a model does not report leave no line. A failed refresh exits 1 with a
 * message only if the controller raised no warning of its own.
 */
#include "cli/CliAudit.h"
#include "cli/CliText.h"
#include "cli/DeviceCli.h"
#include "model/DeviceModel.h"
#include "model/ModelTable.h"
#include "model/StatusTexts.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/Units.h"

#include <iostream>

namespace {

void Line(TextId name, const std::string& value, std::string_view unit = {})
{
    // Empty values mean the model has no such reading, so nothing is printed for them, not even
    // the name.
    if (value.empty()) {
        return;
    }
    // Values come from the instrument; its product string and texts are not trusted.
    std::cout << Text(name) << ": " << TerminalSafe(value);
    if (!unit.empty()) {
        std::cout << ' ' << unit;
    }
    std::cout << '\n';
}

std::string Range(const std::string& low, const std::string& high)
{
    // A range with only one bound set still prints the separator: an empty low and a high of 30
    // gives " .. 30".
    if (low.empty() && high.empty()) {
        return {};
    }
    return low + " .. " + high;
}

void PrintStatus(const DeviceStatus& status, int model, const std::string& product)
{
    const StatusTexts t = FormatStatus(status, model);
    const std::string_view tempUnit =
        Text(IsFahrenheit(status.UnitFlags) ? TextId::UnitFahrenheit : TextId::UnitCelsius);
    // The pressure unit depends on both the unit flags and the model, and is shared by absolute
    // and differential pressure.
    const int pressIndex = PressureUnitIndex(status.UnitFlags, model);
    const std::string_view pressUnit = PressureUnitName(pressIndex, model);
    const std::string yes(Text(TextId::DeviceCliYes));
    const std::string no(Text(TextId::DeviceCliNo));

    Line(TextId::DeviceCliProduct, product + " (" + ModelNameOf(product) + ")");
    // Four-digit year as every time the tool prints; a model that keeps the
    // wall clock itself has no zone to name, so only the others carry the offset.
    Line(TextId::DeviceCliClock, ModelRowOf(model).wallClock
                                     ? FormatCivilTime(BreakDownUtc(status.Clock), kIsoTimeFormat)
                                     : IsoLocalTimeWithOffset(status.Clock));
    Line(TextId::DeviceCliRecords, t.RecCountText);
    Line(TextId::DeviceCliRecording, status.Recording != 0 ? yes : no);
    std::string flags;
    // Both flags set give "setting, record" in that order, joined by a comma; none gives the "no"
    // text.
    if (status.ParamFlags & kParamFlagSetting) {
        flags = std::string(Text(TextId::HeadSettingParameters));
    }
    if (status.ParamFlags & kParamFlagRecord) {
        flags += (flags.empty() ? "" : ", ") + std::string(Text(TextId::HeadRecordParameters));
    }
    Line(TextId::DeviceCliParamFlags, flags.empty() ? no : flags);
    // Models that measure sound level print no temperature or temperature limits.
    if (!MeasuresSoundLevel(model)) {
        Line(TextId::DeviceCliTemperature, t.TempText, tempUnit);
        Line(TextId::DeviceCliTempLimits, Range(t.TempLowText, t.TempHighText), tempUnit);
    }
    Line(TextId::DeviceCliHumidity, t.HumiText, Text(TextId::UnitPercentRH));
    Line(TextId::DeviceCliHumiLimits, Range(t.HumiLowText, t.HumiHighText),
         Text(TextId::UnitPercentRH));
    Line(TextId::DeviceCliPressure, t.PressText, pressUnit);
    Line(TextId::DeviceCliDiffPressure, t.DiffPText, pressUnit);
    Line(TextId::DeviceCliNoise, t.NoiseText, Text(TextId::UnitDecibel));
    Line(TextId::DeviceCliNoiseLimits, Range(t.NoiseLowText, t.NoiseHighText),
         Text(TextId::UnitDecibel));
    Line(TextId::DeviceCliFlow, t.FlowText, FlowUnitName(FlowUnitIndex(status.UnitFlags)));
    Line(TextId::DeviceCliCo2, t.Co2Text, Text(TextId::UnitPpm));
    Line(TextId::DeviceCliCo2Limit, t.Co2HighText, Text(TextId::UnitPpm));
}

int RunStatus(const CliContext& context)
{
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    CliDeviceSession session(context);
    if (!ConnectAudited(session, *audit)) {
        return 1;
    }
    const int warningsBefore = session.Ui().warnings;
    // Anything but Done counts as failure, and nothing is printed from a status that may be stale.
    if (session.Controller().OnRefresh() != CommandResult::Done) {
        // The warning has said it, with its cause.
        if (session.Ui().warnings == warningsBefore) {
            PrintError(std::string(Text(TextId::DeviceCliStatusFailed)));
        }
        return 1;
    }
    PrintStatus(session.State().TestCtrl.Status, session.State().DevType,
                session.Link().ProductName);
    return 0;
}

} // namespace

void AddStatusCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    CLI::App* status =
        app.add_subcommand("status", "Show the instrument's clock, state and readings");
    status->fallthrough(); // global options may follow the verb
    status->callback([&context, &action] { action = [&context] { return RunStatus(context); }; });
}
