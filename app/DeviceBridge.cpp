/*
 * Joins the window to the device thread. Commands from the window are posted as jobs, and the
 * thread's events and questions come back through Show and Ask, which send each to the part of the
 * window it belongs to. Commands that act on an instrument are audited: RunCommand refuses them
 * while the trail cannot be written and resets the pending reason and changes. AuditDone builds
 * the entry on the device thread when the command ends, and FinishAudit adds the reason, the
 * parameter changes and the last warning on the GUI thread before recording it. A started download
 * is recorded separately by RecordDownload when it is saved, cancelled or fails.
 */
#include "app/DeviceBridge.h"

#include "app/AppPrompts.h"
#include "app/DeviceShell.h"
#include "app/DlgWaitInfo.h"
#include "app/ViewPorts.h"
#include "audit/AuditSink.h"
#include "audit/AuditTrail.h"
#include "catalogue/RecordScan.h"
#include "device/UdevMonitor.h"
#include "model/DeviceModel.h"
#include "model/ModelTable.h"
#include "model/ParamRows.h"
#include "model/ParamTexts.h"
#include "model/TimeText.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QDateTime>
#include <QSocketNotifier>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <variant>

namespace {

BoxKind BoxKindOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return BoxKind::Warning;
    case MessageKind::Information:
        return BoxKind::Information;
    case MessageKind::Question:
        return BoxKind::Question;
    }
    // Any value not listed above falls back to a warning box.
    return BoxKind::Warning;
}

BackendOptions BackendOptionsOf(const DeviceBridge::Options& options)
{
    BackendOptions backend;
    for (const QString& product : options.simulate) {
        backend.simulate.push_back(product.toStdString());
    }
    backend.realInstruments = options.realInstruments;
    // An empty simulateControl leaves the backend's own default.
    if (!options.simulateControl.isEmpty()) {
        backend.simulateControl = NativeFromPath(options.simulateControl);
    }
    return backend;
}

// The commands that act on an instrument, and so are entered in the trail.
std::optional<AuditAction> AuditedAction(DeviceCommand command)
{
    switch (command) {
    case DeviceCommand::Connect:
        return AuditAction::Connect;
    case DeviceCommand::ReadParameters:
        return AuditAction::ReadParameters;
    case DeviceCommand::SetParameters:
        return AuditAction::SetParameters;
    case DeviceCommand::SetTime:
        return AuditAction::SetTime;
    case DeviceCommand::StopRecording:
        return AuditAction::Stop;
    case DeviceCommand::DataDownload:
        return AuditAction::Download;
    default:
        return std::nullopt;
    }
}

std::string SerialText(const std::uint8_t (&serial)[10])
{
    // The serial field is fixed-size and may have no terminator; strnlen stops at ten bytes, so a
    // full field gives ten characters.
    const auto* text = reinterpret_cast<const char*>(serial);
    return std::string(text, ::strnlen(text, sizeof serial));
}

// Every field of the parameter list whose text changed, as the lists show it.
std::vector<AuditChange> ParamChanges(const TestParam& before, const TestParam& after, int model)
{
    // Both blocks are turned into the lines the parameter list shows and compared by position. A
    // line past the end of the old list counts as changed from empty; lines that only the old list
    // has are not reported.
    const std::vector<ParamListLine> old = ParamListLines(FormatParams(&before, model), model);
    const std::vector<ParamListLine> now = ParamListLines(FormatParams(&after, model), model);
    std::vector<AuditChange> changes;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const std::string was = i < old.size() ? old[i].content : std::string();
        if (was != now[i].content) {
            changes.push_back({now[i].name, was, now[i].content});
        }
    }
    return changes;
}

} // namespace

DeviceBridge::DeviceBridge(DeviceState& state, DeviceShell& shell, AppPrompts& prompts,
                           const Options& options, QObject* parent)
    : QObject(parent), m_state(state), m_shell(shell), m_prompts(prompts)
{
    DeviceThread::Setup setup;
    setup.backend = BackendOptionsOf(options);
    if (!options.savedRunsFile.isEmpty()) {
        setup.savedRunsFile = FsPathFromPath(options.savedRunsFile);
    }
    // With startLater the thread is not started here; Run starts it with the first command.
    setup.startLater = options.startLater;
    m_watchPlugEvents = options.watchPlugEvents;
    // The bridge passes itself as the DeviceUi the thread reports to.
    m_device = std::make_unique<DeviceThread>(m_state, static_cast<DeviceUi&>(*this), setup);
    connect(m_device.get(), &DeviceThread::Settled, this, &DeviceBridge::OnSettled);
    // Cancel in the wait window only asks the thread to cancel; the thread decides where it stops.
    connect(&m_shell.WaitWindow(), &CDlgWaitInfo::CancelClicked, this,
            [this] { m_device->RequestCancel(); });
    if (!options.startLater) {
        Start();
    }
}

void DeviceBridge::Start()
{
    m_device->Start();
    // Start runs again with every Run, but the plug monitor is made only once and only when
    // watching was asked for. A monitor without a usable descriptor gets no notifier, so its plug
    // events are never read.
    if (m_watchPlugEvents && !m_monitor) {
        m_monitor = std::make_unique<UdevMonitor>();
        if (m_monitor->IsValid() && m_monitor->Fd() >= 0) {
            m_notifier = new QSocketNotifier(m_monitor->Fd(), QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &DeviceBridge::ReadPlugNotices);
        }
    }
}

DeviceBridge::~DeviceBridge()
{
    // The notifier is switched off before the device thread is joined and the monitor goes.
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
    }
    // Joins the device thread: a download in progress stops after its page.
    m_device.reset();
}

void DeviceBridge::ReadPlugNotices()
{
    // Every waiting change is drained, since one activation may stand for several.
    while (const std::optional<DeviceChange> change = m_monitor->Receive()) {
        m_device->Notify(*change);
    }
}

void DeviceBridge::Run(DeviceThread::Job job)
{
    Start(); // a command given before the window finished starting
    m_device->Post(std::move(job));
    // Updated right after posting, so the commands show as disabled while the thread is busy.
    m_shell.UpdateCommandStates();
}

void DeviceBridge::OnSettled()
{
    const LinkSnapshot& link = m_device->Link();
    // Silent means connected with a nonzero SilentSinceUtc; the live view is repainted only when
    // this flips.
    const bool silent = link.connected && m_state.SilentSinceUtc != 0;
    if (silent != m_wasSilent && m_live != nullptr) {
        m_live->Repaint(); // dimmed readings, or bright again
    }
    m_wasSilent = silent;
    // Said in the status bar, never in a box: a box would stop the user.
    const std::int64_t since =
        m_state.SilentSinceUtc != 0 ? m_state.SilentSinceUtc : QDateTime::currentSecsSinceEpoch();
    const QString time = QDateTime::fromSecsSinceEpoch(since).toString(QStringLiteral("HH:mm:ss"));
    QString notice;
    // Unplugged is reported in place of silence when both hold.
    if (link.connected && m_state.Unplugged) {
        notice = QTextArgs(TextId::DeviceUnplugged, {time});
    } else if (silent) {
        notice = QTextArgs(TextId::DeviceNoAnswerSince, {time});
    }
    // Only a change is shown, so the bar's other messages are left alone.
    if (notice != m_notice) {
        m_notice = notice;
        m_shell.ShowDeviceNotice(notice);
    }
    m_shell.UpdateCommandStates();
    m_shell.UpdateDevicePane();
    m_shell.UpdateCaption();
}

void DeviceBridge::SetViews(LiveViewPort* live, RecordPage* records)
{
    m_live = live;
    m_records = records;
}

bool DeviceBridge::IsConnected() const
{
    return m_device->Link().connected;
}

bool DeviceBridge::StatusValid() const
{
    return m_state.StatusValid;
}

bool DeviceBridge::Unplugged() const
{
    return m_device->Link().connected && m_state.Unplugged;
}

QString DeviceBridge::DeviceName() const
{
    // Every identified model is shown as the instrument ("Meter"); an
    // unidentified one leaves the name empty.
    return ModelPrefix(m_state.DevType).empty() ? QString() : QText(TextId::AppPaneMeter);
}

bool DeviceBridge::IsCommandEnabled(DeviceCommand command) const
{
    // Setting parameters needs an editor to show them in; without one the command stays disabled.
    if (command == DeviceCommand::SetParameters && !m_paramEditor) {
        return false;
    }
    // One command at a time: the next waits until this one has ended.
    if (m_device->Busy()) {
        return false;
    }
    return DeviceController::IsCommandEnabledFor(command, m_device->Link().connected,
                                                 m_state.StatusValid, m_state.Unplugged);
}

CommandDone DeviceBridge::AuditDone(DeviceController& c, AuditAction action)
{
    if (m_audit == nullptr) {
        // Without a sink the command gets an empty callback, so nothing is audited.
        return {};
    }
    // The callback runs on the device thread and holds the controller by reference, so it copies
    // what it needs into the entry and queues FinishAudit to the GUI thread.
    return [this, &c, action](CommandResult result) {
        // Read here, on the device thread, where the state belongs.
        AuditEntry entry;
        entry.action = action;
        entry.model = std::string(ModelPrefix(c.State().DevType));
        entry.serial = c.Link().Chosen().serial;
        const CTestCtrl& ctrl = c.State().TestCtrl;
        // The serial comes from the chosen link, then from the setting block, then from the record
        // block, each used only while the serial is still empty.
        for (const TestParam* block : {&ctrl.SettingParam, &ctrl.RecordParam}) {
            if (entry.serial.empty()) {
                entry.serial = SerialText(block->SerialNo);
            }
        }
        // Only Connect puts the device path into the file field.
        if (action == AuditAction::Connect) {
            entry.file = c.Link().Chosen().path;
        }
        // With fresh status, SetTime records a change from the instrument's clock to the host's
        // time now. The old clock is shown as UTC broken down when the model keeps wall-clock
        // time, otherwise as local time with offset. The new value is empty when the command did
        // not finish.
        if (action == AuditAction::SetTime && ctrl.StatusFresh != 0) {
            const std::uint32_t clock = ctrl.Status.Clock;
            const bool wall = ModelRowOf(c.State().DevType).wallClock;
            entry.changes.push_back({"clock",
                                     wall ? FormatCivilTime(BreakDownUtc(clock), kIsoTimeFormat)
                                          : IsoLocalTimeWithOffset(clock),
                                     result == CommandResult::Done
                                         ? IsoLocalTimeWithOffset(std::time(nullptr))
                                         : std::string()});
        }
        QMetaObject::invokeMethod(
            this, [this, entry, result] { FinishAudit(entry, result); }, Qt::QueuedConnection);
    };
}

void DeviceBridge::FinishAudit(AuditEntry entry, CommandResult result)
{
    if (m_audit == nullptr || result == CommandResult::NotConnected) {
        return; // nothing was sent
    }
    // A download that started is recorded later, by RecordDownload, when its file is saved,
    // cancelled or fails.
    if (entry.action == AuditAction::Download && result == CommandResult::Done) {
        m_downloading = true; // the worker follows; its end is an event
        return;
    }
    // The reason and the parameter changes gathered by the questions during the command are added
    // to what the device thread recorded.
    entry.reason = m_pending.reason;
    entry.changes.insert(entry.changes.end(), m_pending.changes.begin(), m_pending.changes.end());
    if (result != CommandResult::Done) {
        entry.outcome =
            result == CommandResult::Cancelled ? AuditOutcome::Cancelled : AuditOutcome::Failed;
        // The cause is the last warning shown during the command, kept by the Message handler
        // before its box opened.
        entry.cause = m_lastWarning.toStdString();
    }
    m_audit->Record(entry);
}

void DeviceBridge::RecordDownload(AuditOutcome outcome, const QString& cause, const QString& path,
                                  int samples)
{
    // Cleared first, so a later warning or cancel does not record the same download again.
    m_downloading = false;
    if (m_audit == nullptr) {
        return;
    }
    AuditEntry entry;
    entry.action = AuditAction::Download;
    entry.outcome = outcome;
    entry.cause = cause.toStdString();
    entry.model = std::string(ModelPrefix(m_state.DevType));
    entry.serial = SerialText(m_state.TestCtrl.RecordParam.SerialNo);
    // Without a path, as on failure or cancel, no file, hash or sample count is entered.
    if (!path.isEmpty()) {
        entry.file = NativeFromPath(path);
        entry.sha256 = Sha256OfFile(FsPathFromPath(path));
        entry.samples = samples;
    }
    m_audit->Record(entry);
}

bool DeviceBridge::AskReason()
{
    if (m_audit == nullptr) {
        return true;
    }
    AuditTrail* trail = m_audit->Trail();
    // With no trail the reason is optional.
    const bool required = trail != nullptr && trail->ReasonRequired();
    const std::optional<QString> reason = m_prompts.AskReason(m_shell.DialogParent(), required);
    // A cancelled reason dialog refuses whatever was being confirmed or edited.
    if (!reason) {
        return false;
    }
    m_pending.reason = reason->toStdString();
    return true;
}

void DeviceBridge::RunCommand(DeviceCommand command)
{
    const std::optional<AuditAction> audited = AuditedAction(command);
    // A refused audited command is neither posted nor recorded.
    if (audited && m_audit != nullptr) {
        std::string cause;
        if (!m_audit->Writable(&cause)) {
            m_prompts.Message(m_shell.DialogParent(), BoxKind::Warning,
                              QTextArgs(TextId::AuditNotRun, {QString::fromStdString(cause)}));
            return;
        }
    }
    // Only audited commands reset m_current, the pending reason and changes and the last warning.
    if (audited) {
        m_current = command;
        m_pending = {};
        m_lastWarning.clear();
    }
    switch (command) {
    case DeviceCommand::Connect:
        Run([this](DeviceController& c) { c.OnConnect(AuditDone(c, AuditAction::Connect)); });
        break;
    case DeviceCommand::Disconnect:
        Run([](DeviceController& c) { c.OnDisconnect(); });
        break;
    case DeviceCommand::ReadParameters:
        Run([this](DeviceController& c) {
            c.OnReadParameters(AuditDone(c, AuditAction::ReadParameters));
        });
        break;
    case DeviceCommand::SetParameters:
        Run([this](DeviceController& c) {
            c.OnSetParameters(AuditDone(c, AuditAction::SetParameters));
        });
        break;
    case DeviceCommand::SetTime:
        Run([this](DeviceController& c) { c.OnSetTime(AuditDone(c, AuditAction::SetTime)); });
        break;
    case DeviceCommand::Refresh:
        Run([](DeviceController& c) { c.OnRefresh(); });
        break;
    case DeviceCommand::StopRecording:
        Run([this](DeviceController& c) { c.OnStopRecording(AuditDone(c, AuditAction::Stop)); });
        break;
    case DeviceCommand::DataDownload:
        Run([this](DeviceController& c) { c.OnDataDownload(AuditDone(c, AuditAction::Download)); });
        break;
    case DeviceCommand::RecvTestData:
        Run([](DeviceController& c) { c.OnRecvTestData(); });
        break;
    // Nothing is posted for these two.
    case DeviceCommand::UpdataControl:
    case DeviceCommand::RefreshDisp:
        break;
    }
}

void DeviceBridge::OnTimer(int timerId)
{
    m_device->Tick(timerId);
}

void DeviceBridge::Close()
{
    m_device->Post([](DeviceController& c) { c.Link().Close(); }, false);
}

void DeviceBridge::SetAutoRefresh(bool on)
{
    m_device->Post([on](DeviceController& c) { c.SetAutoRefresh(on); }, false);
}

void DeviceBridge::SetReadInterval(int seconds)
{
    m_device->Post([seconds](DeviceController& c) { c.SetReadInterval(seconds); }, false);
}

void DeviceBridge::UpdateLamp()
{
    m_device->Post([](DeviceController& c) { c.UpdateLamp(); }, false);
}

void DeviceBridge::RecordOpened()
{
    // The model and record path are copied on the GUI thread and written into the device thread's
    // state there.
    m_device->Post(
        [model = m_state.DevType, path = m_state.RecordPath](DeviceController& c) {
            c.State().DevType = model;
            c.State().RecordPath = path;
        },
        false);
}

// --- What the device logic shows --------------------------------------------

// Each event to the part of the window it belongs to.
struct DeviceBridge::Shower
{
    DeviceBridge& b;

    // A warning is kept for the audit entry with its line breaks turned into spaces; a warning
    // during a download ends that download as failed.
    void operator()(const DeviceShow::Message& m) const
    {
        if (m.kind == MessageKind::Warning) {
            // Kept before the box opens: the command's end may be handled
            // while it is shown.
            b.m_lastWarning = ToQString(m.Full()).replace(u'\n', u' ');
            if (b.m_downloading) {
                b.RecordDownload(AuditOutcome::Failed, b.m_lastWarning, {}, -1);
            }
        }
        b.m_prompts.Message(b.m_shell.DialogParent(), BoxKindOf(m.kind), ToQString(m.Full()));
    }
    void operator()(const DeviceShow::UpdataControl& e) const
    {
        // Live-view updates are dropped while no live view is set; the command states are updated
        // in any case.
        if (b.m_live != nullptr) {
            ShowOnLiveView(e, *b.m_live);
        }
        b.m_shell.UpdateCommandStates();
    }
    template <class LiveOnly>
    requires std::is_same_v<LiveOnly, DeviceShow::RefreshDisp> ||
        std::is_same_v<LiveOnly, DeviceShow::Repaint> ||
        std::is_same_v<LiveOnly, DeviceShow::FillParamList>
    void operator()(const LiveOnly& e) const
    {
        if (b.m_live != nullptr) {
            ShowOnLiveView(e, *b.m_live);
        }
    }
    // Fills the wait window's lines without showing it; WaitBegin shows it.
    void operator()(const DeviceShow::WaitPrepare& e) const
    {
        CDlgWaitInfo& wait = b.m_shell.WaitWindow();
        wait.CenterOnWindow(b.m_shell.DialogParent());
        wait.LineCount = e.lineCount;
        wait.Lines[0] = ToQString(e.firstLine);
        wait.Lines[1] = ToQString(e.secondLine);
    }
    void operator()(const DeviceShow::WaitBegin& e) const
    {
        CDlgWaitInfo& wait = b.m_shell.WaitWindow();
        wait.BeginWait(e.total);
        wait.show();
        wait.raise();
        wait.repaint();
    }
    void operator()(const DeviceShow::WaitStep& e) const
    {
        CDlgWaitInfo& wait = b.m_shell.WaitWindow();
        wait.Lines[1] = ToQString(e.secondLine);
        wait.SetProgress(e.position);
        wait.DrawInfo();
    }
    void operator()(const DeviceShow::WaitFinish&) const { b.m_shell.WaitWindow().Finishing = 1; }
    void operator()(const DeviceShow::ShowLiveView&) const
    {
        // The views are switched only when the other one is shown.
        if (!b.m_shell.IsLiveViewShown()) {
            b.m_shell.ShowLiveView();
        }
    }
    void operator()(const DeviceShow::ShowRecordBrowser&) const
    {
        if (b.m_shell.IsLiveViewShown()) {
            b.m_shell.ShowRecordBrowser();
        }
    }
    // The frame puts the lamp into the caption bar while the live view is shown.
    void operator()(const DeviceShow::Lamp& e) const { b.m_shell.ShowLamp(e.k); }
    // Timer 3 and the posted worker never leave the device thread.
    void operator()(const DeviceShow::StartTimer&) const {}
    void operator()(const DeviceShow::KillTimer&) const {}
    void operator()(const DeviceShow::PostRecvTestData&) const {}
    void operator()(const DeviceShow::RecordSaved& e) const
    {
        b.m_shell.RecordSaved(PathFromFs(e.path));
    }
    void operator()(const DeviceShow::RecordDownloaded& e) const
    {
        // The download is recorded as done, with the file's hash and sample count, before the
        // window takes the record.
        b.RecordDownload(AuditOutcome::Done, {}, PathFromFs(e.path), e.record.SampleCount());
        b.m_shell.RecordDownloaded(e.record, PathFromFs(e.path));
    }
};

void DeviceBridge::Show(const DeviceEvent& event)
{
    // std::visit picks the Shower overload for the event's type.
    std::visit(Shower{*this}, event);
}

// --- What the device logic asks ----------------------------------------------

// The modal box or dialog of each question; the device thread goes on while
// it is open.
struct DeviceBridge::Asker
{
    DeviceBridge& b;

    DeviceAnswer operator()(const DeviceAsk::Confirm& q) const
    {
        bool ok =
            b.m_prompts.Message(b.m_shell.DialogParent(), BoxKind::Question, ToQString(q.text));
        // Asked here, before the answer lets the instrument be stopped.
        if (ok && b.m_current == DeviceCommand::StopRecording) {
            ok = b.AskReason();
        }
        return AnswerTo(q, ok);
    }
    DeviceAnswer operator()(const DeviceAsk::SelectDevice& q) const
    {
        QStringList list;
        for (const std::string& name : q.names) {
            list.append(QString::fromStdString(name));
        }
        return AnswerTo(q, b.m_prompts.SelectDevice(b.m_shell.DialogParent(), list));
    }
    DeviceAnswer operator()(const DeviceAsk::SavePath& q) const
    {
        const QString path = b.m_prompts.SaveFileName(b.m_shell.DialogParent(), ToQString(q.title),
                                                      PathFromFs(q.proposed), ToQString(q.filter),
                                                      ToQString(q.extension));
        // An empty path means the dialog was cancelled; during a download this is recorded as a
        // cancelled download.
        if (path.isEmpty()) {
            if (b.m_downloading) {
                b.RecordDownload(AuditOutcome::Cancelled, {}, {}, -1);
            }
            return AnswerTo(q, std::nullopt);
        }
        return AnswerTo(q, FsPathFromPath(path));
    }
    DeviceAnswer operator()(const DeviceAsk::EditParams& q) const
    {
        std::optional<TestParam> edited =
            b.m_paramEditor ? b.m_paramEditor(q.block, q.model) : std::nullopt;
        if (edited) {
            // Changes are worked out before the reason is asked, so FinishAudit can record them. A
            // refused reason withdraws the edit, and the answer is as if editing had been
            // cancelled.
            b.m_pending.changes = ParamChanges(q.block, *edited, q.model);
            if (!b.AskReason()) {
                edited.reset();
            }
        }
        return AnswerTo(q, edited);
    }
    DeviceAnswer operator()(const DeviceAsk::NewRun& q) const
    {
        return AnswerTo(q, b.m_prompts.AskNewRun(b.m_shell.DialogParent(), ToQString(q.text)));
    }
};

void DeviceBridge::Ask(const DeviceQuestion& question, Reply reply)
{
    // The reply is called at once with the answer; the modal dialogs run inside the visit.
    reply(std::visit(Asker{*this}, question));
}
