#include "app/DeviceBridge.h"

#include "app/AppPrompts.h"
#include "app/DeviceShell.h"
#include "app/DlgWaitInfo.h"
#include "app/ViewPorts.h"
#include "device/UdevMonitor.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QDateTime>
#include <QSocketNotifier>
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
    return BoxKind::Warning;
}

BackendOptions BackendOptionsOf(const DeviceBridge::Options& options)
{
    BackendOptions backend;
    for (const QString& product : options.simulate) {
        backend.simulate.push_back(product.toStdString());
    }
    backend.realInstruments = options.realInstruments;
    if (!options.simulateControl.isEmpty()) {
        backend.simulateControl = NativeFromPath(options.simulateControl);
    }
    return backend;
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
    m_device = std::make_unique<DeviceThread>(m_state, static_cast<DeviceUi&>(*this), setup);
    connect(m_device.get(), &DeviceThread::Settled, this, &DeviceBridge::OnSettled);
    connect(&m_shell.WaitWindow(), &CDlgWaitInfo::CancelClicked, this,
            [this] { m_device->RequestCancel(); });

    if (options.watchPlugEvents) {
        m_monitor = std::make_unique<UdevMonitor>();
        if (m_monitor->IsValid() && m_monitor->Fd() >= 0) {
            m_notifier = new QSocketNotifier(m_monitor->Fd(), QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &DeviceBridge::ReadPlugNotices);
        }
    }
}

DeviceBridge::~DeviceBridge()
{
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
    }
    // Joins the device thread: a download in progress stops after its page.
    m_device.reset();
}

void DeviceBridge::ReadPlugNotices()
{
    while (const std::optional<DeviceChange> change = m_monitor->Receive()) {
        m_device->Notify(*change);
    }
}

void DeviceBridge::Run(DeviceThread::Job job)
{
    m_device->Post(std::move(job));
    m_shell.UpdateCommandStates();
}

void DeviceBridge::OnSettled()
{
    const LinkSnapshot& link = m_device->Link();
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

void DeviceBridge::RunCommand(DeviceCommand command)
{
    switch (command) {
    case DeviceCommand::Connect:
        Run([](DeviceController& c) { c.OnConnect(); });
        break;
    case DeviceCommand::Disconnect:
        Run([](DeviceController& c) { c.OnDisconnect(); });
        break;
    case DeviceCommand::ReadParameters:
        Run([](DeviceController& c) { c.OnReadParameters(); });
        break;
    case DeviceCommand::SetParameters:
        Run([](DeviceController& c) { c.OnSetParameters(); });
        break;
    case DeviceCommand::SetTime:
        Run([](DeviceController& c) { c.OnSetTime(); });
        break;
    case DeviceCommand::Refresh:
        Run([](DeviceController& c) { c.OnRefresh(); });
        break;
    case DeviceCommand::StopRecording:
        Run([](DeviceController& c) { c.OnStopRecording(); });
        break;
    case DeviceCommand::DataDownload:
        Run([](DeviceController& c) { c.OnDataDownload(); });
        break;
    case DeviceCommand::RecvTestData:
        Run([](DeviceController& c) { c.OnRecvTestData(); });
        break;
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

    void operator()(const DeviceShow::Message& m) const
    {
        b.m_prompts.Message(b.m_shell.DialogParent(), BoxKindOf(m.kind), ToQString(m.Full()));
    }
    void operator()(const DeviceShow::UpdataControl& e) const
    {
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
        b.m_shell.RecordDownloaded(e.record, PathFromFs(e.path));
    }
};

void DeviceBridge::Show(const DeviceEvent& event)
{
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
        return AnswerTo(
            q, b.m_prompts.Message(b.m_shell.DialogParent(), BoxKind::Question, ToQString(q.text)));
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
        if (path.isEmpty()) {
            return AnswerTo(q, std::nullopt);
        }
        return AnswerTo(q, FsPathFromPath(path));
    }
    DeviceAnswer operator()(const DeviceAsk::EditParams& q) const
    {
        return AnswerTo(q, b.m_paramEditor ? b.m_paramEditor(q.block, q.model) : std::nullopt);
    }
    DeviceAnswer operator()(const DeviceAsk::NewRun& q) const
    {
        return AnswerTo(q, b.m_prompts.AskNewRun(b.m_shell.DialogParent(), ToQString(q.text)));
    }
};

void DeviceBridge::Ask(const DeviceQuestion& question, Reply reply)
{
    reply(std::visit(Asker{*this}, question));
}
