#include "device/DeviceController.h"
#include "model/DeviceStatus.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <cstring>

bool DeviceController::ReadStatus()
{
    std::array<std::uint8_t, kDeviceStatusSize> bytes{};
    if (!m_link.ReadStatusReport(bytes)) {
        if (m_state.SilentSinceUtc == 0) {
            m_state.SilentSinceUtc = m_clock.UtcSeconds();
        }
        return false;
    }
    m_state.LastAnswerUtc = m_clock.UtcSeconds();
    m_state.SilentSinceUtc = 0;
    DeviceStatus status{};
    std::memcpy(&status, bytes.data(), bytes.size());
    StatusFromDevice(&status, m_state.DevType);
    m_state.TestCtrl.StoreStatus(status);
    m_ui.live.RefreshDisp();
    return true;
}

CommandResult DeviceController::OnRefresh()
{
    if (!m_link.Connected) {
        return CommandResult::NotConnected;
    }
    m_state.StatusValid = ReadStatus();
    return m_state.StatusValid ? CommandResult::Done : CommandResult::Failed;
}

CommandResult DeviceController::OnReadParameters()
{
    if (!m_link.Connected) {
        return CommandResult::NotConnected;
    }
    m_state.StatusValid = ReadStatus();
    if (!m_state.StatusValid) {
        return CommandResult::Failed;
    }
    const std::uint8_t flags = m_state.TestCtrl.Status.ParamFlags;
    switch (flags) {
    case kParamFlagSetting:
        FillList(ParamList::Record, nullptr);
        break;
    case kParamFlagRecord:
        FillList(ParamList::Setting, nullptr);
        break;
    case 0:
        Warn(Text(TextId::DeviceNoParameters));
        return CommandResult::Refused;
    default:
        break;
    }
    CTestCtrl& ctrl = m_state.TestCtrl;
    if (flags & kParamFlagSetting) {
        // Read into a scratch block so a failed read keeps the previous one.
        TestParam block{};
        if (!m_link.ReadParams(ParamBlock::Setting, false, m_state.DevType, block)) {
            return CommandResult::Failed;
        }
        ctrl.SettingParam = block;
        FillList(ParamList::Setting, &ctrl.SettingParam);
    }
    if (flags & kParamFlagRecord) {
        TestParam block{};
        if (!m_link.ReadParams(ParamBlock::Record, false, m_state.DevType, block)) {
            return CommandResult::Failed;
        }
        ctrl.RecordParam = block;
        FillList(ParamList::Record, &ctrl.RecordParam);
    }
    return CommandResult::Done;
}

// Writing new settings starts a new run, and the instrument drops the
// records of the old one: ask first when nobody has saved them.
std::optional<CommandResult> DeviceController::GuardUnsavedRun()
{
    m_state.StatusValid = ReadStatus();
    if (!m_state.StatusValid) {
        return CommandResult::Failed;
    }
    const DeviceStatus& s = m_state.TestCtrl.Status;
    if ((s.ParamFlags & kParamFlagRecord) == 0 || s.RecCount == 0) {
        return std::nullopt;
    }
    TestParam run{};
    if (!m_link.ReadParams(ParamBlock::Record, false, m_state.DevType, run)) {
        return CommandResult::Failed;
    }
    if (WasRunSaved(run)) {
        return std::nullopt;
    }
    const std::string start =
        run.StartTime != 0 ? FormatLocalTime(run.StartTime, Text(TextId::StatusTimeFormat)) : "?";
    const std::string text = FormatPrintf(Text(TextId::DeviceUnsavedRun).data(),
                                          static_cast<int>(s.RecCount), start.c_str());
    switch (m_ui.prompts.AskNewRun(text)) {
    case NewRunChoice::DownloadFirst:
        return StartDownload();
    case NewRunChoice::StartAnyway:
        return std::nullopt;
    case NewRunChoice::Cancel:
        break;
    }
    return CommandResult::Cancelled;
}

CommandResult DeviceController::OnSetParameters()
{
    if (!m_link.Connected) {
        return CommandResult::NotConnected;
    }
    if (const std::optional<CommandResult> guard = GuardUnsavedRun()) {
        m_state.PollingAllowed = true;
        return *guard;
    }
    CommandResult result = CommandResult::Cancelled;
    std::optional<TestParam> edited =
        m_ui.prompts.EditSettingParams(m_state.TestCtrl.SettingParam, m_state.DevType);
    // An instrument that does not answer must not cost the user what they
    // typed: say so, and offer the dialog again with their values.
    while (edited && !m_link.WriteParams(*edited, m_state.DevType)) {
        result = CommandResult::Failed;
        if (!Ask(Text(TextId::DeviceSetParamsRetry))) {
            edited.reset();
            break;
        }
        edited = m_ui.prompts.EditSettingParams(*edited, m_state.DevType);
        result = CommandResult::Cancelled;
    }
    if (edited) {
        CTestCtrl& ctrl = m_state.TestCtrl;
        ctrl.SettingParam = *edited;
        FillList(ParamList::Setting, &ctrl.SettingParam);
        if (ctrl.SettingParam.StartMode != 0) {
            ctrl.RecordParam = ctrl.SettingParam;
            FillList(ParamList::Record, &ctrl.RecordParam);
            Inform(Text(TextId::DeviceMeterRecording));
        } else {
            Inform(Text(TextId::DevicePressMeterButton));
        }
        result = CommandResult::Done;
    }
    m_state.PollingAllowed = true;
    return result;
}

CommandResult DeviceController::OnSetTime()
{
    if (!m_link.Connected) {
        return CommandResult::NotConnected;
    }
    if (!ReadStatus()) {
        return CommandResult::Failed;
    }
    if (m_state.TestCtrl.Status.Recording != 0) {
        Warn(Text(TextId::DeviceSamplingNoSetTime));
        return CommandResult::Refused;
    }
    if (m_link.SendTime(m_state.DevType, m_state.TzBiasMinutes)) {
        Inform(Text(TextId::DeviceSetTimeOk));
        return CommandResult::Done;
    }
    Warn(Text(TextId::DeviceSetTimeFailed));
    return CommandResult::Failed;
}

CommandResult DeviceController::OnStopRecording()
{
    if (!m_link.Connected) {
        return CommandResult::NotConnected;
    }
    CommandResult result = CommandResult::Done;
    m_state.StatusValid = ReadStatus();
    if (!m_state.StatusValid) {
        result = CommandResult::Failed;
    } else {
        const DeviceStatus& s = m_state.TestCtrl.Status;
        if ((s.ParamFlags & kParamFlagRecord) && s.Recording != 0) {
            if (Ask(Text(TextId::DeviceConfirmStop))) {
                // The block is read after the stop: the list shows the final count.
                TestParam stopped{};
                if (m_link.ReadParams(ParamBlock::Record, true, m_state.DevType, stopped)) {
                    m_state.TestCtrl.RecordParam = stopped;
                    FillList(ParamList::Record, &m_state.TestCtrl.RecordParam);
                } else {
                    result = CommandResult::Failed;
                }
            } else {
                result = CommandResult::Cancelled;
            }
        } else {
            Warn(Text(TextId::DeviceNotRecording));
            result = CommandResult::Refused;
        }
    }
    m_state.PollingAllowed = true;
    return result;
}
