/*
 * Collects one attached instrument with nobody at the keyboard. InstrumentCollector owns its own
 * link, device state, a CollectUi and a DeviceController. Run connects to the given entry, reads
 * its status, asks PlanCollect for the steps and carries them out in order, stopping at the first
 * one that fails. CollectUi answers the controller's questions and keeps the last warning, the
 * saved path and the sample count, which the collector reads back after each command. Every act
 * goes to onAct, and a false from onAct also stops the run.
 */
#include "device/Collector.h"

#include "device/DeviceController.h"
#include "device/InlineSteps.h"
#include "device/ModelIdentify.h"
#include "model/AtomicFile.h"
#include "model/DeviceModel.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Turns line breaks into spaces, so that a warning and its cause fit on the single line reported
// for the instrument.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// The device logic's questions answered as collection needs them: yes to
// the download, the naming template's path for the save, the next run's
// block for the dialog, and no to erasing a run nobody saved (a verified copy
// is remembered, so that question means something is wrong). What it says
// is kept for the instrument's line, never shown as it comes.
class CollectUi final : public DeviceUi
{
public:
    // The inline steps share the collector's clock, so the controller's timed steps run inside the
    // calls that start them.
    explicit CollectUi(Clock& clock) : steps(clock) {}

    // Set by Download before the command; while it is null, a save question is answered with no
    // path.
    InlineSteps steps;
    std::function<std::optional<std::filesystem::path>(const DeviceAsk::SavePath&)> savePath;
    // Filled by Restart just before OnSetParameters; the controller's edit question takes it as
    // the dialog's answer.
    std::optional<TestParam> nextRun;
    // Cleared by each step before its command, so it holds only what that command warned about.
    std::string lastWarning;
    // Set when the controller posts the receive worker; Download calls OnRecvTestData only after
    // this.
    bool recvPosted = false;
    int samples = 0;
    std::filesystem::path saved;

    // Keeps only warnings, and a later warning replaces an earlier one. Information messages are
    // dropped. The cause, when there is one, follows the text after a space.
    void Show(const DeviceEvent& event) override
    {
        if (const auto* message = std::get_if<DeviceShow::Message>(&event)) {
            if (message->kind == MessageKind::Warning) {
                lastWarning = OneLine(message->text);
                if (!message->cause.empty()) {
                    lastWarning += " " + OneLine(message->cause);
                }
            }
        } else if (std::holds_alternative<DeviceShow::PostRecvTestData>(event)) {
            recvPosted = true;
        } else if (const auto* record = std::get_if<DeviceShow::RecordDownloaded>(&event)) {
            samples = record->record.SampleCount();
            saved = record->path;
        }
    }

    // A save gets savePath's answer, or no path when savePath is unset. The parameter edit gets
    // nextRun. Every confirmation is answered yes. Any other question, such as picking among
    // several instruments, is cancelled.
    void Ask(const DeviceQuestion& question, Reply reply) override
    {
        if (const auto* save = std::get_if<DeviceAsk::SavePath>(&question)) {
            reply(AnswerTo(*save, savePath ? savePath(*save) : std::nullopt));
        } else if (const auto* edit = std::get_if<DeviceAsk::EditParams>(&question)) {
            reply(AnswerTo(*edit, nextRun));
        } else if (const auto* confirm = std::get_if<DeviceAsk::Confirm>(&question)) {
            reply(AnswerTo(*confirm, true));
        } else {
            reply(CancelAnswer(question));
        }
    }
};

// The result is now minus the local civil time converted back to seconds, in minutes. It is worked
// out at each call, so it follows the zone's current offset. If the civil-time seconds run 3600
// ahead of now, the result is -60.
std::int16_t LocalZoneBias()
{
    const std::time_t now = std::time(nullptr);
    return static_cast<std::int16_t>((now - CivilToSeconds(LocalTimeOf(now))) / 60);
}

// The 10-byte field may lack a terminator. strnlen caps the length at 10, so a full field gives 10
// characters and a leading zero byte gives an empty string.
std::string SerialText(const std::uint8_t (&serial)[10])
{
    const auto* text = reinterpret_cast<const char*>(serial);
    return std::string(text, ::strnlen(text, sizeof serial));
}

class InstrumentCollector
{
public:
    // The controller takes references to m_link, m_state and m_ui, so those members must stay
    // declared before m_controller. The report's serial starts as the USB serial and may be empty
    // until Who fills it.
    InstrumentCollector(HidBackend& backend, Clock& clock, const DeviceEntry& entry,
                        const CollectSetup& setup,
                        const std::function<bool(const CollectAct&)>& onAct)
        : m_setup(setup), m_onAct(onAct), m_entry(entry), m_link(backend, clock), m_ui(clock),
          m_controller(m_link, m_state, clock, m_ui, m_ui.steps)
    {
        m_controller.SetSavedRunsFile(setup.savedRunsFile);
        const int model = IdentifyModel(entry.product);
        m_report.model = model == DeviceNone ? std::string(Text(TextId::DeviceCliUnknownModel))
                                             : std::string(ModelPrefix(model));
        m_report.serial = entry.serial;
    }
    // Closing here releases the instrument on every return from Run, whichever step ended it.
    ~InstrumentCollector() { m_link.Close(); }
    InstrumentCollector(const InstrumentCollector&) = delete;
    InstrumentCollector& operator=(const InstrumentCollector&) = delete;

    CollectReport Run();

private:
    std::string Who();
    bool Act(CollectAct act, CommandResult result);
    CollectReport Fail(const std::string& why);
    CollectReport Ended(TextId fallback);
    CollectReport Said(std::string line, CollectReport::Outcome outcome);
    bool Download();
    bool SetTime(std::string& said);
    bool Restart(std::string& said);
    bool Recording(std::string& said);
    std::optional<std::filesystem::path> SavePathFor(const DeviceAsk::SavePath& ask);

    const CollectSetup& m_setup;
    // A reference: the caller's function must outlive the collector. CollectInstrument keeps the
    // collector only for the duration of its call.
    const std::function<bool(const CollectAct&)>& m_onAct;
    DeviceEntry m_entry;
    DeviceLink m_link;
    DeviceState m_state;
    CollectUi m_ui;
    DeviceController m_controller;
    CollectReport m_report;
    std::string m_refused; // why a step was refused before anything was sent
};

// When USB gave no serial, the serial comes from the record block, so it is meaningful only after
// the status read. Without either serial, the device path names the instrument.
std::string InstrumentCollector::Who()
{
    if (m_report.serial.empty()) {
        m_report.serial = SerialText(m_state.TestCtrl.RecordParam.SerialNo);
    }
    return m_report.model + " " + (m_report.serial.empty() ? m_entry.path : m_report.serial);
}

// On any result but Done, the act is marked failed and its cause is the first non-empty of: the
// refusal, the last warning, the open error, then the exchange error. A null onAct accepts every
// act. Callers still check the result, because true here only means the act was entered.
bool InstrumentCollector::Act(CollectAct act, CommandResult result)
{
    if (result != CommandResult::Done) {
        act.done = false;
        act.cause = !m_refused.empty()                ? m_refused
                    : !m_ui.lastWarning.empty()       ? m_ui.lastWarning
                    : !m_link.LastOpenError().empty() ? m_link.LastOpenError()
                                                      : m_link.LastExchangeError();
    }
    return !m_onAct || m_onAct(act);
}

// Returns a copy of the whole report, with the saved path and samples a download has set.
CollectReport InstrumentCollector::Said(std::string line, CollectReport::Outcome outcome)
{
    m_report.line = std::move(line);
    m_report.outcome = outcome;
    return m_report;
}

// An instrument no longer attached is reported as Unplugged and the cause is dropped, so the loop
// can take it up again when it returns.
CollectReport InstrumentCollector::Fail(const std::string& why)
{
    if (!m_link.ChosenAttached()) {
        return Said(FormatPrintf(Text(TextId::CollectUnplugged).data(), Who().c_str()),
                    CollectReport::Outcome::Unplugged);
    }
    return Said(FormatPrintf(Text(TextId::CollectFailed).data(), Who().c_str(), why.c_str()),
                CollectReport::Outcome::Failed);
}

// Uses the same order as Act but stops at the open error, falling back to the given text instead
// of the exchange error.
CollectReport InstrumentCollector::Ended(TextId fallback)
{
    std::string why = !m_refused.empty()                ? m_refused
                      : !m_ui.lastWarning.empty()       ? m_ui.lastWarning
                      : !m_link.LastOpenError().empty() ? m_link.LastOpenError()
                                                        : std::string(Text(fallback));
    return Fail(why);
}

// Called from inside the controller's save question. A refused template or an unwritable path sets
// m_refused and answers no path, so the save is declined and the failure line carries that reason.
// For a stem "sub/x", the result is folder/sub/x.LQRec, or folder/sub/x-2.LQRec when that name
// exists.
std::optional<std::filesystem::path>
InstrumentCollector::SavePathFor(const DeviceAsk::SavePath& ask)
{
    const auto stem = ExpandNaming(m_setup.naming, {ask.model, ask.run, ask.downloadUtc});
    if (const auto* why = std::get_if<std::string>(&stem)) {
        m_refused = *why;
        return std::nullopt;
    }
    const std::filesystem::path path =
        UnusedRecordPath(m_setup.folder, std::get<std::filesystem::path>(stem));
    std::error_code error;
    // A failure here is left for CheckWritable to report with its reason.
    std::filesystem::create_directories(path.parent_path(), error);
    if (const WriteError why = CheckWritable(path); why != WriteError::None) {
        m_refused = FormatPrintf(Text(TextId::CliCannotWrite).data(), path.c_str(),
                                 std::string(WriteErrorReason(why)).c_str());
        return std::nullopt;
    }
    return path;
}

bool InstrumentCollector::Download()
{
    m_ui.lastWarning.clear();
    // Checked before anything is sent: a download stops the recording, so a
    // folder that cannot take the file must be found out first.
    std::error_code ignored;
    std::filesystem::create_directories(m_setup.folder, ignored);
    if (const WriteError why = CheckWritable(m_setup.folder / "probe.LQRec");
        why != WriteError::None) {
        m_refused = FormatPrintf(Text(TextId::CliCannotWrite).data(), m_setup.folder.c_str(),
                                 std::string(WriteErrorReason(why)).c_str());
        Act({CollectAct::Kind::Download}, CommandResult::Failed);
        return false;
    }
    // Captures this, which stays valid for the collector's lifetime, the only span in which the
    // controller asks.
    m_ui.savePath = [this](const DeviceAsk::SavePath& ask) { return SavePathFor(ask); };
    CommandResult result = m_controller.OnDataDownload();
    if (result == CommandResult::Done) {
        // No event loop here: timer 3 fires at once and its posted worker runs.
        m_controller.OnTimer(TimerDownload);
        // Without a posted worker, nothing was received, so the step counts as failed without
        // asking for the data.
        result = m_ui.recvPosted ? m_controller.OnRecvTestData() : CommandResult::Failed;
    }
    CollectAct act{CollectAct::Kind::Download};
    if (result == CommandResult::Done) {
        act.file = m_ui.saved.string();
        act.samples = m_ui.samples;
        m_report.saved = m_ui.saved;
        m_report.samples = m_ui.samples;
    }
    // True only when the trail accepted the act and the download finished.
    return Act(act, result) && result == CommandResult::Done;
}

bool InstrumentCollector::SetTime(std::string& said)
{
    m_ui.lastWarning.clear();
    // Set before OnSetTime so the clock written uses the host's current zone.
    m_state.TzBiasMinutes = LocalZoneBias();
    const CommandResult result = m_controller.OnSetTime();
    CollectAct act{CollectAct::Kind::SetTime};
    if (result == CommandResult::Done) {
        // The host's time just after the command, not a value read back from the instrument.
        act.clock = IsoLocalTimeWithOffset(std::time(nullptr));
    }
    const bool entered = Act(act, result);
    // The warning is handed back even on success; the caller uses it only when this step fails.
    said = m_ui.lastWarning;
    return entered && result == CommandResult::Done;
}

// The next run: the template's values over the instrument's setting block, or
// that block again; checked as the dialog checks them.
bool InstrumentCollector::Restart(std::string& said)
{
    m_ui.lastWarning.clear();
    const CTestCtrl& ctrl = m_state.TestCtrl;
    // The setting block when its flag is present, otherwise the recorded run's block.
    const TestParam current =
        (ctrl.Status.ParamFlags & kParamFlagSetting) != 0 ? ctrl.SettingParam : ctrl.RecordParam;
    TestParam next = current;
    if (m_setup.nextRun) {
        auto made = m_setup.nextRun(current, m_state.DevType);
        if (const auto* why = std::get_if<std::string>(&made)) {
            // A template that does not fit is refused here and nothing is sent; the result stays
            // Failed.
            m_refused = *why;
        } else {
            next = std::get<TestParam>(made);
        }
    }
    CommandResult result = CommandResult::Failed;
    if (m_refused.empty()) {
        m_ui.nextRun = next;
        result = m_controller.OnSetParameters();
    }
    CollectAct act{CollectAct::Kind::SetParameters};
    if (result == CommandResult::Done) {
        // Changes are listed only for a write that went through, for the trail.
        act.changes = ChangedParamLines(current, next, m_state.DevType);
    }
    const bool entered = Act(act, result);
    said = !m_refused.empty() ? m_refused : m_ui.lastWarning;
    // The read-back runs only after a write the trail accepted.
    return entered && result == CommandResult::Done && Recording(said);
}

// Read back after the write: the instrument holds what was sent and, for an
// immediate start, records. Unattended, nobody else would notice otherwise.
bool InstrumentCollector::Recording(std::string& said)
{
    // Copied before the read, which overwrites SettingParam with the instrument's own block.
    const TestParam sent = m_state.TestCtrl.SettingParam;
    if (m_controller.OnReadParameters() != CommandResult::Done) {
        said = m_ui.lastWarning;
        return false;
    }
    const CTestCtrl& ctrl = m_state.TestCtrl;
    // Any field that differs, or a nonzero StartMode with the instrument not recording, counts as
    // not kept.
    if (!ChangedParamLines(sent, ctrl.SettingParam, m_state.DevType).empty() ||
        (sent.StartMode != 0 && ctrl.Status.Recording == 0)) {
        said = Text(TextId::CollectNotKept);
        return false;
    }
    return true;
}

CollectReport InstrumentCollector::Run()
{
    // Matches path, product and serial, so no other instrument can be taken up instead.
    const bool chosen = m_controller.ConnectTo(m_entry);
    // The connect is entered once the instrument answered or said why not.
    const CommandResult status =
        chosen ? m_controller.OnReadParameters() : CommandResult::NotConnected;
    // Refused still counts as reached, because the instrument answered with its reason.
    const bool reached = status == CommandResult::Done || status == CommandResult::Refused;
    CollectAct connect{CollectAct::Kind::Connect};
    connect.file = m_entry.path;
    // When nothing explained the failure, the instrument is reported as not found.
    if (!reached && m_ui.lastWarning.empty() && m_link.LastOpenError().empty()) {
        m_refused = Text(TextId::DeviceNotFound);
    }
    // The connect is entered whether or not it was reached; a trail refusal ends the run as well.
    if (!Act(connect, reached ? CommandResult::Done : CommandResult::Failed) || !reached) {
        return Ended(TextId::DeviceCliStatusFailed);
    }
    const DeviceStatus& s = m_state.TestCtrl.Status;
    CollectFacts facts;
    facts.hasRun = (s.ParamFlags & kParamFlagRecord) != 0 && s.RecCount > 0;
    // Uses the larger of the status count and the block's count. Asking only when hasRun is set
    // means runSaved is never true without a run.
    facts.runSaved =
        facts.hasRun &&
        m_controller.WasRunSaved(m_state.TestCtrl.RecordParam,
                                 std::max<int>(s.RecCount, m_state.TestCtrl.RecordParam.TestRec));
    const std::vector<CollectStep> steps = PlanCollect(facts, m_setup.wishes);
    // With nothing to do, the outcome is Done, and the line says whether the run was already saved
    // or there was none.
    if (steps.empty()) {
        const TextId said = facts.hasRun ? TextId::CollectAlreadySaved : TextId::CollectNoRun;
        return Said(FormatPrintf(Text(said).data(), Who().c_str()), CollectReport::Outcome::Done);
    }
    std::string line;
    // The line grows with each finished step, so a later failure still reports the saved file
    // before its reason.
    for (const CollectStep step : steps) {
        std::string said;
        switch (step) {
        case CollectStep::Download:
            if (!Download()) {
                return Ended(TextId::DeviceDownloadError);
            }
            line = FormatPrintf(Text(TextId::CollectSaved).data(), Who().c_str(), m_ui.samples,
                                m_ui.saved.c_str());
            break;
        case CollectStep::Verify:
            // The save read its file back and compared it (SavedCopyMatches):
            // a copy that differs failed the download above.
            break;
        case CollectStep::Catalogue:
            // Receives the path of this download's file; PlanCollect places this step after the
            // download.
            if (m_setup.verified) {
                m_setup.verified(m_ui.saved);
            }
            break;
        case CollectStep::SetTime:
            if (!SetTime(said)) {
                // This is not sent through Fail: the copy is already saved, so the outcome is
                // Failed, never Unplugged.
                return Said(
                    line + FormatPrintf(Text(TextId::CollectRestartFailed).data(), said.c_str()),
                    CollectReport::Outcome::Failed);
            }
            line += Text(TextId::CollectClockSet);
            break;
        case CollectStep::Restart: {
            if (!Restart(said)) {
                return Said(
                    line + FormatPrintf(Text(TextId::CollectRestartFailed).data(), said.c_str()),
                    CollectReport::Outcome::Failed);
            }
            const std::string with = !m_setup.nextRunName.empty()
                                         ? m_setup.nextRunName
                                         : std::string(Text(TextId::CollectSameParameters));
            line += FormatPrintf(Text(TextId::CollectRestarted).data(), with.c_str());
            break;
        }
        }
    }
    return Said(line, CollectReport::Outcome::Done);
}

} // namespace

// The collector is a temporary, destroyed as Run returns, so its link closes before this returns.
CollectReport CollectInstrument(HidBackend& backend, Clock& clock, const DeviceEntry& entry,
                                const CollectSetup& setup,
                                const std::function<bool(const CollectAct&)>& onAct)
{
    return InstrumentCollector(backend, clock, entry, setup, onAct).Run();
}
