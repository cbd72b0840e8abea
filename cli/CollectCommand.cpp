#include "catalogue/CatalogueHook.h"
#include "catalogue/PendingRecords.h"
#include "catalogue/RecordScan.h"
#include "cli/CliAudit.h"
#include "cli/CliTemplates.h"
#include "cli/DeviceCli.h"
#include "device/CollectPlan.h"
#include "device/DeviceController.h"
#include "device/InlineSteps.h"
#include "device/MakeBackend.h"
#include "live/ParamTemplate.h"
#include "model/AtomicFile.h"
#include "model/ParamRows.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <thread>

namespace {

struct CollectOptions
{
    std::string templateArg;
    bool restart = false;
    bool setTime = false;
    std::string into;
    bool once = false;
    std::string naming{kDefaultNaming};
};

volatile std::sig_atomic_t g_stop = 0;

void StopAfterThisInstrument(int)
{
    g_stop = 1;
}

// The device logic's questions answered as collection needs them: yes to
// the download, the naming template's path for the save, the next run's
// block for the dialog, and no to erasing a run nobody saved (a verified
// copy is remembered, so that question means something is wrong). What it
// says is kept for the instrument's line, never printed as it comes.
class CollectUi final : public DeviceUi
{
public:
    explicit CollectUi(Clock& clock) : steps(clock) {}

    InlineSteps steps;
    std::function<std::optional<std::filesystem::path>(const DeviceAsk::SavePath&)> savePath;
    std::optional<TestParam> nextRun;
    std::string lastWarning;
    bool recvPosted = false;
    int samples = 0;
    std::filesystem::path saved;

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

private:
    static std::string OneLine(std::string text)
    {
        for (char& c : text) {
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        return text;
    }
};

std::int16_t LocalZoneBias()
{
    const std::time_t now = std::time(nullptr);
    const CivilTime local = LocalTimeOf(now);
    return static_cast<std::int16_t>((now - CivilToSeconds(local)) / 60);
}

enum class Outcome
{
    Done,      // collected, or nothing to collect
    Failed,    // said why; left as it was
    Unplugged, // pulled out on the way: taken up again when it returns
};

// Everything the loop shares between instruments.
struct Collection
{
    const CliContext& context;
    const CollectOptions& options;
    CliAudit& audit;
    HidBackends& backends;
    Clock& clock;
    std::filesystem::path folder;
    std::optional<ParsedTemplate> parameters;
};

std::string SerialText(const std::uint8_t (&serial)[10])
{
    const auto* text = reinterpret_cast<const char*>(serial);
    return std::string(text, ::strnlen(text, sizeof serial));
}

// One instrument from connect to its next run, each step only after the one
// before it succeeded; every step that acts is entered in the audit trail.
class InstrumentCollector
{
public:
    InstrumentCollector(Collection& collection, const DeviceEntry& entry)
        : m_c(collection), m_entry(entry), m_link(collection.backends.Backend(), collection.clock),
          m_ui(collection.clock), m_controller(m_link, m_state, collection.clock, m_ui, m_ui.steps)
    {
        m_controller.SetSavedRunsFile(SavedRunsFile());
    }
    ~InstrumentCollector() { m_link.Close(); }

    Outcome Run();

private:
    AuditEntry Entry(AuditAction action) const;
    bool Record(AuditEntry entry, CommandResult result);
    Outcome Fail(const std::string& why);
    Outcome Ended(CommandResult result, TextId fallback);
    std::string Who() const;
    bool Download();
    bool SetTime();
    bool Restart(std::string& said);
    std::optional<std::filesystem::path> SavePathFor(const DeviceAsk::SavePath& ask);

    Collection& m_c;
    DeviceEntry m_entry;
    DeviceLink m_link;
    DeviceState m_state;
    CollectUi m_ui;
    DeviceController m_controller;
    std::string m_refused; // why a save was refused before anything was written
};

std::string InstrumentCollector::Who() const
{
    std::string who = ModelNameOf(m_entry.product);
    std::string serial = m_entry.serial;
    if (serial.empty()) {
        serial = SerialText(m_state.TestCtrl.RecordParam.SerialNo);
    }
    if (serial.empty()) {
        serial = m_entry.path;
    }
    return who + " " + serial;
}

AuditEntry InstrumentCollector::Entry(AuditAction action) const
{
    AuditEntry entry;
    entry.action = action;
    entry.model = ModelNameOf(m_entry.product);
    entry.serial = m_entry.serial;
    if (entry.serial.empty()) {
        entry.serial = SerialText(m_state.TestCtrl.RecordParam.SerialNo);
    }
    return entry;
}

bool InstrumentCollector::Record(AuditEntry entry, CommandResult result)
{
    if (result != CommandResult::Done) {
        entry.outcome =
            result == CommandResult::Cancelled ? AuditOutcome::Cancelled : AuditOutcome::Failed;
        entry.cause = !m_refused.empty()          ? m_refused
                      : !m_ui.lastWarning.empty() ? m_ui.lastWarning
                                                  : m_link.LastExchangeError();
    }
    return m_c.audit.Record(std::move(entry));
}

Outcome InstrumentCollector::Fail(const std::string& why)
{
    if (!m_link.ChosenAttached()) {
        std::cout << FormatPrintf(Text(TextId::CollectUnplugged).data(), Who().c_str()) << '\n';
        return Outcome::Unplugged;
    }
    std::cout << FormatPrintf(Text(TextId::CollectFailed).data(), Who().c_str(), why.c_str())
              << '\n';
    return Outcome::Failed;
}

Outcome InstrumentCollector::Ended(CommandResult result, TextId fallback)
{
    if (!m_refused.empty()) {
        return Fail(m_refused);
    }
    std::string why = m_ui.lastWarning;
    if (why.empty()) {
        why = m_link.LastOpenError().empty() ? std::string(Text(fallback)) : m_link.LastOpenError();
    }
    (void)result;
    return Fail(why);
}

std::optional<std::filesystem::path>
InstrumentCollector::SavePathFor(const DeviceAsk::SavePath& ask)
{
    const auto stem = ExpandNaming(m_c.options.naming, {ask.model, ask.run, ask.downloadUtc});
    if (const auto* why = std::get_if<std::string>(&stem)) {
        m_refused = *why;
        return std::nullopt;
    }
    const std::filesystem::path path =
        UnusedRecordPath(m_c.folder, std::get<std::filesystem::path>(stem));
    std::error_code error;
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
    std::filesystem::create_directories(m_c.folder, ignored);
    if (const WriteError why = CheckWritable(m_c.folder / "probe.LQRec"); why != WriteError::None) {
        m_refused = FormatPrintf(Text(TextId::CliCannotWrite).data(), m_c.folder.c_str(),
                                 std::string(WriteErrorReason(why)).c_str());
        Record(Entry(AuditAction::Download), CommandResult::Failed);
        return false;
    }
    m_ui.savePath = [this](const DeviceAsk::SavePath& ask) { return SavePathFor(ask); };
    CommandResult result = m_controller.OnDataDownload();
    if (result == CommandResult::Done) {
        // No event loop here: timer 3 fires at once and its posted worker runs.
        m_controller.OnTimer(TimerDownload);
        result = m_ui.recvPosted ? m_controller.OnRecvTestData() : CommandResult::Failed;
    }
    AuditEntry entry = Entry(AuditAction::Download);
    if (result == CommandResult::Done) {
        entry.file = m_ui.saved.string();
        entry.sha256 = Sha256OfFile(entry.file);
        entry.samples = m_ui.samples;
    }
    return Record(entry, result) && result == CommandResult::Done;
}

bool InstrumentCollector::SetTime()
{
    m_ui.lastWarning.clear();
    m_state.TzBiasMinutes = LocalZoneBias();
    const CommandResult result = m_controller.OnSetTime();
    AuditEntry entry = Entry(AuditAction::SetTime);
    entry.changes.push_back(
        {"clock", "",
         result == CommandResult::Done ? IsoLocalTimeWithOffset(std::time(nullptr)) : ""});
    return Record(entry, result) && result == CommandResult::Done;
}

// The next run: the template's values over the instrument's setting block, or
// that block again without a template; checked as the dialog checks them.
bool InstrumentCollector::Restart(std::string& said)
{
    m_ui.lastWarning.clear();
    const CTestCtrl& ctrl = m_state.TestCtrl;
    const TestParam current =
        (ctrl.Status.ParamFlags & kParamFlagSetting) != 0 ? ctrl.SettingParam : ctrl.RecordParam;
    TestParam next = current;
    if (m_c.parameters) {
        auto made = ApplyTemplate(*m_c.parameters, m_state.DevType, current, LocalZoneBias());
        if (const auto* why = std::get_if<TemplateError>(&made)) {
            m_refused = why->Text();
        } else {
            next = std::get<TestParam>(made);
        }
    }
    CommandResult result = CommandResult::Failed;
    if (m_refused.empty()) {
        m_ui.nextRun = next;
        result = m_controller.OnSetParameters();
    }
    AuditEntry entry = Entry(AuditAction::SetParameters);
    if (result == CommandResult::Done) {
        for (const ParamLineChange& line : ChangedParamLines(current, next, m_state.DevType)) {
            entry.changes.push_back({line.name, line.before, line.after});
        }
    }
    const bool recorded = Record(entry, result);
    said = !m_refused.empty() ? m_refused : m_ui.lastWarning;
    return recorded && result == CommandResult::Done;
}

Outcome InstrumentCollector::Run()
{
    const bool chosen = m_controller.ConnectTo(m_entry);
    // The connect is entered only once the instrument answered or said why not.
    const CommandResult status =
        chosen ? m_controller.OnReadParameters() : CommandResult::NotConnected;
    AuditEntry connect = Entry(AuditAction::Connect);
    connect.file = m_entry.path;
    const bool reached = status == CommandResult::Done || status == CommandResult::Refused;
    if (!reached) {
        connect.outcome = AuditOutcome::Failed;
        connect.cause = !m_link.LastOpenError().empty() ? m_link.LastOpenError()
                        : !m_ui.lastWarning.empty()     ? m_ui.lastWarning
                                                        : std::string(Text(TextId::DeviceNotFound));
    }
    if (!m_c.audit.Record(connect) || !reached) {
        return chosen ? Ended(status, TextId::DeviceCliStatusFailed)
                      : Fail(std::string(Text(TextId::DeviceNotFound)));
    }
    const DeviceStatus& s = m_state.TestCtrl.Status;
    CollectFacts facts;
    facts.hasRun = (s.ParamFlags & kParamFlagRecord) != 0 && s.RecCount > 0;
    facts.runSaved =
        facts.hasRun &&
        m_controller.WasRunSaved(m_state.TestCtrl.RecordParam,
                                 std::max<int>(s.RecCount, m_state.TestCtrl.RecordParam.TestRec));
    const std::vector<CollectStep> steps =
        PlanCollect(facts, {m_c.options.setTime, m_c.options.restart});
    if (steps.empty()) {
        const TextId said = facts.hasRun ? TextId::CollectAlreadySaved : TextId::CollectNoRun;
        std::cout << FormatPrintf(Text(said).data(), Who().c_str()) << '\n';
        return Outcome::Done;
    }
    std::string line;
    for (const CollectStep step : steps) {
        switch (step) {
        case CollectStep::Download:
            if (!Download()) {
                return Ended(CommandResult::Failed, TextId::DeviceDownloadError);
            }
            line = FormatPrintf(Text(TextId::CollectSaved).data(), Who().c_str(), m_ui.samples,
                                m_ui.saved.c_str());
            break;
        case CollectStep::Verify:
            // The save read its file back and compared it (SavedCopyMatches):
            // a copy that differs failed the download above.
            break;
        case CollectStep::Catalogue: {
            const CatalogueOutcome outcome =
                CatalogueRecordFile(m_ui.saved, Catalogue::Origin::Saved, m_c.context.catalogue);
            if (!outcome.indexed) {
                PrintError(outcome.queued
                               ? FormatPrintf(Text(TextId::CatNotCataloguedQueued).data(),
                                              m_ui.saved.c_str(), outcome.reason.c_str())
                               : FormatPrintf(Text(TextId::CatNotCataloguedLost).data(),
                                              m_ui.saved.c_str(), outcome.reason.c_str(),
                                              outcome.queueReason.c_str()));
            }
            break;
        }
        case CollectStep::SetTime:
            if (!SetTime()) {
                std::cout << line
                          << FormatPrintf(Text(TextId::CollectRestartFailed).data(),
                                          m_ui.lastWarning.c_str())
                          << '\n';
                return Outcome::Failed;
            }
            line += Text(TextId::CollectClockSet);
            break;
        case CollectStep::Restart: {
            std::string said;
            if (!Restart(said)) {
                std::cout << line
                          << FormatPrintf(Text(TextId::CollectRestartFailed).data(), said.c_str())
                          << '\n';
                return Outcome::Failed;
            }
            const std::string with = m_c.parameters
                                         ? "\"" + m_c.parameters->name + "\""
                                         : std::string(Text(TextId::CollectSameParameters));
            line += FormatPrintf(Text(TextId::CollectRestarted).data(), with.c_str());
            break;
        }
        }
    }
    std::cout << line << '\n';
    return Outcome::Done;
}

// Waits up to `ms`, waking early when Ctrl+C came.
void Pause(int ms)
{
    for (int waited = 0; waited < ms && g_stop == 0; waited += 100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

int RunCollect(const CliContext& context, const CollectOptions& options)
{
    if (const std::string why = CheckNaming(options.naming); !why.empty()) {
        PrintError(why);
        return 2;
    }
    if (!options.templateArg.empty() && !options.restart) {
        PrintError(FormatPrintf(Text(TextId::CliNeedsOption).data(), "--template, --restart"));
        return 2;
    }
    std::optional<ParsedTemplate> parameters;
    if (!options.templateArg.empty()) {
        parameters = LoadTemplateArgument(options.templateArg);
        if (!parameters) {
            return 2;
        }
    }
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, {});
    if (!audit) {
        return 1;
    }
    SystemClock clock;
    std::vector<std::string> simulated;
    for (std::size_t at = 0; !context.simulate.empty() && at != std::string::npos;) {
        const std::size_t comma = context.simulate.find(',', at);
        simulated.push_back(
            context.simulate.substr(at, comma == std::string::npos ? comma : comma - at));
        at = comma == std::string::npos ? comma : comma + 1;
    }
    const std::unique_ptr<HidBackends> backends =
        MakeBackend(BackendOptions{simulated, true, context.simulateControl}, clock);
    DeviceLink scanner(backends->Backend(), clock);
    Collection collection{
        context,
        options,
        *audit,
        *backends,
        clock,
        options.into.empty() ? std::filesystem::path(".") : std::filesystem::path(options.into),
        parameters};

    g_stop = 0;
    std::signal(SIGINT, StopAfterThisInstrument);
    std::signal(SIGTERM, StopAfterThisInstrument);
    // Each instrument once while it stays attached; one that left (or was
    // pulled out on the way) is taken up again when it is seen next.
    std::map<std::string, bool> handled; // path -> whether it failed
    bool said = false;
    while (g_stop == 0) {
        scanner.Scan();
        const std::vector<DeviceEntry> attached = scanner.DeviceList;
        std::erase_if(handled, [&attached](const auto& seen) {
            return std::none_of(attached.begin(), attached.end(), [&seen](const DeviceEntry& e) {
                return SameDevicePath(e.path, seen.first);
            });
        });
        bool took = false;
        for (const DeviceEntry& entry : attached) {
            if (g_stop != 0 || handled.contains(entry.path)) {
                continue;
            }
            took = true;
            const Outcome outcome = InstrumentCollector(collection, entry).Run();
            if (outcome != Outcome::Unplugged) {
                handled[entry.path] = outcome == Outcome::Failed;
            }
        }
        if (options.once && !took) {
            break;
        }
        if (!options.once && !said) {
            std::cerr << Text(TextId::CliCollectWaiting) << std::endl;
            said = true;
        }
        if (!took) {
            Pause(1000);
        }
    }
    const bool failed =
        std::any_of(handled.begin(), handled.end(), [](const auto& seen) { return seen.second; });
    return failed ? 1 : 0;
}

} // namespace

void AddCollectCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    auto options = std::make_shared<CollectOptions>();
    CLI::App* collect = app.add_subcommand("collect", std::string(Text(TextId::CliHelpCollect)));
    collect->fallthrough(); // global options may follow the verb
    collect->add_option("--template", options->templateArg,
                        std::string(Text(TextId::CliHelpCollectTemplate)));
    collect->add_flag("--restart", options->restart,
                      std::string(Text(TextId::CliHelpCollectRestart)));
    collect->add_flag("--set-time", options->setTime,
                      std::string(Text(TextId::CliHelpCollectSetTime)));
    collect->add_option("--into", options->into, std::string(Text(TextId::CliHelpCollectInto)));
    collect->add_flag("--once", options->once, std::string(Text(TextId::CliHelpCollectOnce)));
    collect->add_option("--naming", options->naming,
                        std::string(Text(TextId::CliHelpCollectNaming)));
    collect->callback([&context, &action, options] {
        action = [&context, options] { return RunCollect(context, *options); };
    });
}
