/*
 * Carries out the controller's status, parameter, clock and stop commands. Each On* command runs
 * its body through Track, which hands it a Finish. A body that needs a person goes on in the
 * AskUser or Confirm callbacks and calls finish from there, so the command first returns Pending.
 * Most commands begin with FreshStatus, which reads the status through ReadStatus and stores the
 * outcome in m_state.StatusValid. The set-parameters and stop paths set m_state.PollingAllowed
 * back to true on each of their ends after the connection check.
 */
#include "device/DeviceController.h"
#include "model/DeviceStatus.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <cstring>

bool DeviceController::ReadStatus()
{
    std::array<std::uint8_t, kDeviceStatusSize> bytes{};
    if (!m_link.ReadStatusReport(bytes)) {
        // Only the first failure of a silent stretch stamps the time, so failures at 100 and 105
        // seconds leave SilentSinceUtc at 100 until an answer clears it.
        if (m_state.SilentSinceUtc == 0) {
            m_state.SilentSinceUtc = m_clock.UtcSeconds();
        }
        return false;
    }
    m_state.LastAnswerUtc = m_clock.UtcSeconds();
    m_state.SilentSinceUtc = 0;
    DeviceStatus status{};
    // The raw report bytes become a DeviceStatus first, and StatusFromDevice then adjusts them for
    // the model in DevType before they are stored.
    std::memcpy(&status, bytes.data(), bytes.size());
    StatusFromDevice(&status, m_state.DevType);
    m_state.TestCtrl.StoreStatus(status);
    m_ui.Show(DeviceShow::RefreshDisp{});
    return true;
}

// The start most commands share: nothing without a connection, then a fresh
// status that StatusValid follows; a failed one is said with its cause.
std::optional<CommandResult> DeviceController::FreshStatus()
{
    if (!m_link.Connected) {
        return CommandResult::NotConnected;
    }
    // StatusValid follows every attempt, so a failed read here also marks the shown status as
    // stale.
    m_state.StatusValid = ReadStatus();
    if (!m_state.StatusValid) {
        WarnFailure(Text(TextId::DeviceCliStatusFailed));
        return CommandResult::Failed;
    }
    return std::nullopt;
}

CommandResult DeviceController::OnRefresh(CommandDone done)
{
    // The body never waits, so Track returns Done or the refusal directly.
    return Track(std::move(done), [this](const Finish& finish) {
        if (const std::optional<CommandResult> refused = FreshStatus()) {
            finish(*refused);
            return;
        }
        finish(CommandResult::Done);
    });
}

CommandResult DeviceController::OnReadParameters(CommandDone done)
{
    return Track(std::move(done), [this](const Finish& finish) {
        if (const std::optional<CommandResult> refused = FreshStatus()) {
            finish(*refused);
            return;
        }
        const std::uint8_t flags = m_state.TestCtrl.Status.ParamFlags;
        // Exactly one flag clears the list of the other block; zero ends the command; both flags
        // leave both lists for the reads below.
        switch (flags) {
        case kParamFlagSetting:
            FillList(ParamList::Record, nullptr);
            break;
        case kParamFlagRecord:
            FillList(ParamList::Setting, nullptr);
            break;
        case 0:
            Warn(Text(TextId::DeviceNoParameters));
            finish(CommandResult::Refused);
            return;
        default:
            break;
        }
        CTestCtrl& ctrl = m_state.TestCtrl;
        if (flags & kParamFlagSetting) {
            // Read into a scratch block so a failed read keeps the previous one.
            TestParam block{};
            if (!m_link.ReadParams(ParamBlock::Setting, false, m_state.DevType, block)) {
                WarnFailure(Text(TextId::DeviceCliParamsFailed));
                finish(CommandResult::Failed);
                return;
            }
            ctrl.SettingParam = block;
            FillList(ParamList::Setting, &ctrl.SettingParam);
        }
        // A failed record read ends as Failed after a good setting block has already been stored
        // and shown.
        if (flags & kParamFlagRecord) {
            TestParam block{};
            if (!m_link.ReadParams(ParamBlock::Record, false, m_state.DevType, block)) {
                WarnFailure(Text(TextId::DeviceCliParamsFailed));
                finish(CommandResult::Failed);
                return;
            }
            ctrl.RecordParam = block;
            FillList(ParamList::Record, &ctrl.RecordParam);
        }
        finish(CommandResult::Done);
    });
}

// Writing new settings starts a new run, and the instrument drops the
// records of the old one: ask first when nobody has saved them. `then` gets
// nothing to go on with the dialog, or how the command ended.
void DeviceController::GuardUnsavedRun(std::function<void(std::optional<CommandResult>)> then)
{
    if (const std::optional<CommandResult> refused = FreshStatus()) {
        then(*refused);
        return;
    }
    const DeviceStatus& s = m_state.TestCtrl.Status;
    // Without a record block, or with no records in it, nothing can be lost.
    if ((s.ParamFlags & kParamFlagRecord) == 0 || s.RecCount == 0) {
        then(std::nullopt);
        return;
    }
    TestParam run{};
    if (!m_link.ReadParams(ParamBlock::Record, false, m_state.DevType, run)) {
        WarnFailure(Text(TextId::DeviceCliParamsFailed));
        then(CommandResult::Failed);
        return;
    }
    // The larger count is checked: RecCount 120 against TestRec 150 asks whether 150 records were
    // saved.
    if (WasRunSaved(run, std::max<int>(s.RecCount, run.TestRec))) {
        then(std::nullopt);
        return;
    }
    // A run with no start time is shown as "?" in the question.
    const std::string start =
        run.StartTime != 0 ? FormatLocalTime(run.StartTime, Text(TextId::StatusTimeFormat)) : "?";
    const std::string text = FormatPrintf(Text(TextId::DeviceUnsavedRun).data(),
                                          static_cast<int>(s.RecCount), start.c_str());
    AskUser(DeviceAsk::NewRun{text}, [this, then = std::move(then)](NewRunChoice choice) {
        switch (choice) {
        case NewRunChoice::DownloadFirst:
            // Connected may have changed while the question was open.
            then(m_link.Connected ? StartDownload() : CommandResult::NotConnected);
            return;
        case NewRunChoice::StartAnyway:
            then(std::nullopt);
            return;
        case NewRunChoice::Cancel:
            break;
        }
        then(CommandResult::Cancelled);
    });
}

CommandResult DeviceController::OnSetParameters(CommandDone done)
{
    // Finish is taken by value because it is copied into callbacks that run after this body
    // returns.
    return Track(std::move(done), [this](Finish finish) {
        if (!m_link.Connected) {
            finish(CommandResult::NotConnected);
            return;
        }
        // Any result from the guard ends the command; nothing means the dialog opens on the
        // current setting block.
        GuardUnsavedRun([this, finish](std::optional<CommandResult> guard) {
            if (guard) {
                m_state.PollingAllowed = true;
                finish(*guard);
                return;
            }
            EditAndWrite(m_state.TestCtrl.SettingParam, finish);
        });
    });
}

// The dialog, then the write. An instrument that does not answer must not
// cost the user what they typed: say so, and offer the dialog again with
// their values.
void DeviceController::EditAndWrite(const TestParam& block, Finish finish)
{
    AskUser(DeviceAsk::EditParams{block, m_state.DevType}, [this, finish = std::move(finish)](
                                                               std::optional<TestParam> edited) {
        if (!edited) {
            m_state.PollingAllowed = true;
            finish(CommandResult::Cancelled);
            return;
        }
        // WriteParams stamps SettingTime into the edited block, so AfterWrite stores the stamped
        // copy.
        if (m_link.Connected && m_link.WriteParams(*edited, m_state.DevType)) {
            AfterWrite(*edited, finish);
            return;
        }
        // The values as typed go back into the dialog, and a second write stamps them again.
        Confirm(Text(TextId::DeviceSetParamsRetry), [this, finish, typed = *edited](bool again) {
            if (!again) {
                m_state.PollingAllowed = true;
                finish(CommandResult::Failed);
                return;
            }
            EditAndWrite(typed, finish);
        });
    });
}

void DeviceController::AfterWrite(const TestParam& written, const Finish& finish)
{
    CTestCtrl& ctrl = m_state.TestCtrl;
    ctrl.SettingParam = written;
    FillList(ParamList::Setting, &ctrl.SettingParam);
    // A nonzero StartMode makes the written settings the running record block at once; otherwise
    // the run waits for the meter's button.
    if (ctrl.SettingParam.StartMode != 0) {
        ctrl.RecordParam = ctrl.SettingParam;
        FillList(ParamList::Record, &ctrl.RecordParam);
        Inform(Text(TextId::DeviceMeterRecording));
    } else {
        Inform(Text(TextId::DevicePressMeterButton));
    }
    m_state.PollingAllowed = true;
    finish(CommandResult::Done);
}

CommandResult DeviceController::OnSetTime(CommandDone done)
{
    return Track(std::move(done), [this](const Finish& finish) {
        if (!m_link.Connected) {
            finish(CommandResult::NotConnected);
            return;
        }
        // ReadStatus is called directly, so unlike FreshStatus this leaves StatusValid as it was.
        if (!ReadStatus()) {
            WarnFailure(Text(TextId::DeviceCliStatusFailed));
            finish(CommandResult::Failed);
            return;
        }
        if (m_state.TestCtrl.Status.Recording != 0) {
            Warn(Text(TextId::DeviceSamplingNoSetTime));
            finish(CommandResult::Refused);
            return;
        }
        // The clock goes out with the stored time-zone bias in minutes.
        if (m_link.SendTime(m_state.DevType, m_state.TzBiasMinutes)) {
            Inform(Text(TextId::DeviceSetTimeOk));
            finish(CommandResult::Done);
            return;
        }
        WarnFailure(Text(TextId::DeviceSetTimeFailed));
        finish(CommandResult::Failed);
    });
}

CommandResult DeviceController::OnStopRecording(CommandDone done)
{
    return Track(std::move(done), [this](Finish finish) {
        if (const std::optional<CommandResult> refused = FreshStatus()) {
            // Only a failed status read gives polling back; NotConnected leaves PollingAllowed
            // untouched.
            if (*refused == CommandResult::Failed) {
                m_state.PollingAllowed = true;
            }
            finish(*refused);
            return;
        }
        const DeviceStatus& s = m_state.TestCtrl.Status;
        // Stopping needs both a record block and a run in progress.
        if ((s.ParamFlags & kParamFlagRecord) == 0 || s.Recording == 0) {
            Warn(Text(TextId::DeviceNotRecording));
            m_state.PollingAllowed = true;
            finish(CommandResult::Refused);
            return;
        }
        Confirm(Text(TextId::DeviceConfirmStop), [this, finish](bool ok) {
            if (ok) {
                StopConfirmed(finish);
                return;
            }
            m_state.PollingAllowed = true;
            finish(CommandResult::Cancelled);
        });
    });
}

void DeviceController::StopConfirmed(const Finish& finish)
{
    // The stop goes out with a read of the record block, which is thrown
    // away: the Record Parameters list keeps what it showed.
    TestParam scratch{};
    // A ReadParams with stopFirst sends the stop report before reading the record chunks; without
    // a connection nothing is sent and the stop counts as failed.
    const bool stopped =
        m_link.Connected && m_link.ReadParams(ParamBlock::Record, true, m_state.DevType, scratch);
    if (!stopped) {
        WarnFailure(Text(TextId::DeviceCliStopFailed));
    }
    m_state.PollingAllowed = true;
    finish(stopped ? CommandResult::Done : CommandResult::Failed);
}
