#include "app/DeviceBridge.h"

#include "app/AppPrompts.h"
#include "app/DeviceShell.h"
#include "app/DlgWaitInfo.h"
#include "app/ViewPorts.h"
#include "device/UdevMonitor.h"
#include "qtcommon/QtText.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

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
        backend.simulateControl = QFile::encodeName(options.simulateControl).toStdString();
    }
    return backend;
}

} // namespace

DeviceBridge::DeviceBridge(DeviceState& state, DeviceShell& shell, AppPrompts& prompts,
                           const Options& options, QObject* parent)
    : QObject(parent), m_state(state), m_shell(shell), m_prompts(prompts),
      m_backends(MakeBackend(BackendOptionsOf(options), m_clock))
{
    m_link = std::make_unique<DeviceLink>(m_backends->Backend(), m_clock);
    DeviceUi ui{*this, *this, *this, *this, *this};
    m_controller = std::make_unique<DeviceController>(*m_link, m_state, m_clock, ui);
    if (!m_state.DataFolder.empty()) {
        m_controller->SetSavedRunsFile(m_state.DataFolder / "SavedRuns.txt");
    }

    // Timer 3 starts a confirmed download; the device logic stops it at its first tick.
    m_downloadTimer = new QTimer(this);
    connect(m_downloadTimer, &QTimer::timeout, this, [this] { OnTimer(TimerDownload); });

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
    m_link->Close();
}

void DeviceBridge::ReadPlugNotices()
{
    while (const std::optional<DeviceChange> change = m_monitor->Receive()) {
        m_controller->OnDeviceChange(change->kind, change->path);
    }
    m_shell.UpdateCommandStates();
    m_shell.UpdateDevicePane();
}

void DeviceBridge::SetViews(LiveViewPort* live, RecordPage* records)
{
    m_live = live;
    m_records = records;
}

bool DeviceBridge::IsConnected() const
{
    return m_link->Connected;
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
    return m_controller->IsCommandEnabled(command);
}

void DeviceBridge::RunCommand(DeviceCommand command)
{
    switch (command) {
    case DeviceCommand::Connect:
        m_controller->OnConnect();
        break;
    case DeviceCommand::Disconnect:
        m_controller->OnDisconnect();
        break;
    case DeviceCommand::ReadParameters:
        m_controller->OnReadParameters();
        break;
    case DeviceCommand::SetParameters:
        m_controller->OnSetParameters();
        break;
    case DeviceCommand::SetTime:
        m_controller->OnSetTime();
        break;
    case DeviceCommand::Refresh:
        m_controller->OnRefresh();
        break;
    case DeviceCommand::StopRecording:
        m_controller->OnStopRecording();
        break;
    case DeviceCommand::DataDownload:
        m_controller->OnDataDownload();
        break;
    case DeviceCommand::RecvTestData:
        m_controller->OnRecvTestData();
        m_shell.UpdateCaption();
        break;
    case DeviceCommand::UpdataControl:
    case DeviceCommand::RefreshDisp:
        break;
    }
}

void DeviceBridge::OnTimer(int timerId)
{
    m_controller->OnTimer(timerId);
}

void DeviceBridge::Close()
{
    m_link->Close();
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
    const QString path = m_prompts.SaveFileName(m_shell.DialogParent(), ToQString(title),
                                                QFile::decodeName(proposed.string().c_str()),
                                                ToQString(filter), ToQString(extension));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(QFile::encodeName(path).toStdString());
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

void DeviceBridge::StartTimer(int id, int periodMs)
{
    // Timers 1 and 2 run for the main window's whole life.
    if (id == TimerDownload) {
        m_downloadTimer->start(periodMs);
    }
}

void DeviceBridge::KillTimer(int id)
{
    if (id == TimerDownload) {
        m_downloadTimer->stop();
    }
}

void DeviceBridge::PostRecvTestData()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // As the frame's own command: run, then the command states follow.
            RunCommand(DeviceCommand::RecvTestData);
            m_shell.UpdateCommandStates();
            m_shell.UpdateDevicePane();
        },
        Qt::QueuedConnection);
}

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
    m_shell.RecordSaved(QFile::decodeName(path.string().c_str()));
}

void DeviceBridge::LoadRecord(const TestRecord& record)
{
    if (m_records != nullptr) {
        m_records->LoadRecord(record);
    }
}
