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
    if (!m_state.DataFolder.empty()) {
        setup.savedRunsFile = m_state.DataFolder / "SavedRuns.txt";
    }
    m_device =
        std::make_unique<DeviceThread>(m_state, DeviceUi{*this, *this, *this, *this, *this}, setup);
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
                                                 m_state.StatusValid);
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
            c.State().RecordLoaded = true;
        },
        false);
}

// --- Prompts ---------------------------------------------------------------

bool DeviceBridge::ShowMessage(MessageKind kind, std::string_view text)
{
    return m_prompts.Message(m_shell.DialogParent(), BoxKindOf(kind), ToQString(text));
}

std::optional<int> DeviceBridge::SelectDevice(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names) {
        list.append(QString::fromStdString(name));
    }
    return m_prompts.SelectDevice(m_shell.DialogParent(), list);
}

std::optional<std::filesystem::path>
DeviceBridge::AskSavePath(const std::filesystem::path& proposed, std::string_view title,
                          std::string_view filter, std::string_view extension)
{
    const QString path =
        m_prompts.SaveFileName(m_shell.DialogParent(), ToQString(title), PathFromFs(proposed),
                               ToQString(filter), ToQString(extension));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return FsPathFromPath(path);
}

NewRunChoice DeviceBridge::AskNewRun(std::string_view text)
{
    return m_prompts.AskNewRun(m_shell.DialogParent(), ToQString(text));
}

std::optional<TestParam> DeviceBridge::EditSettingParams(const TestParam& block, int model)
{
    return m_paramEditor ? m_paramEditor(block, model) : std::nullopt;
}

// --- Live view ---------------------------------------------------------------

void DeviceBridge::UpdataControl()
{
    if (m_live != nullptr) {
        m_live->UpdataControl();
    }
    m_shell.UpdateCommandStates();
}

void DeviceBridge::RefreshDisp()
{
    if (m_live != nullptr) {
        m_live->RefreshDisp();
    }
}

void DeviceBridge::Repaint()
{
    if (m_live != nullptr) {
        m_live->Repaint();
    }
}

void DeviceBridge::FillParamList(ParamList list, const ParamTexts& texts, int model)
{
    if (m_live != nullptr) {
        m_live->FillParamList(list, texts, model);
    }
}

// --- Wait window -------------------------------------------------------------

void DeviceBridge::Prepare(std::string_view firstLine, std::string_view secondLine, int lineCount)
{
    CDlgWaitInfo& wait = m_shell.WaitWindow();
    wait.CenterOnWindow(m_shell.DialogParent());
    wait.LineCount = lineCount;
    wait.Lines[0] = ToQString(firstLine);
    wait.Lines[1] = ToQString(secondLine);
}

void DeviceBridge::BeginWait(int total)
{
    CDlgWaitInfo& wait = m_shell.WaitWindow();
    wait.BeginWait(total);
    wait.show();
    wait.raise();
    wait.repaint();
}

void DeviceBridge::Step(int position, std::string_view secondLine)
{
    CDlgWaitInfo& wait = m_shell.WaitWindow();
    wait.Lines[1] = ToQString(secondLine);
    wait.SetProgress(position);
    wait.DrawInfo();
}

void DeviceBridge::Finish()
{
    m_shell.WaitWindow().Finishing = 1;
}

// --- Frame -------------------------------------------------------------------

bool DeviceBridge::IsLiveViewShown() const
{
    return m_shell.IsLiveViewShown();
}

void DeviceBridge::ShowLiveView()
{
    m_shell.ShowLiveView();
}

void DeviceBridge::ShowRecordBrowser()
{
    m_shell.ShowRecordBrowser();
}

void DeviceBridge::SetLampImage(int k, bool /*captionToo*/)
{
    // The frame puts the lamp into the caption bar while the live view is shown.
    m_shell.ShowLamp(k);
}

void DeviceBridge::RecordSaved(const std::filesystem::path& path)
{
    m_shell.RecordSaved(PathFromFs(path));
}

void DeviceBridge::LoadRecord(const TestRecord& record)
{
    m_shell.RecordDownloaded(record, PathFromNative(m_state.RecordPath));
}
