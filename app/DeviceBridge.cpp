#include "DeviceBridge.h"

#include "CommandIds.h"
#include "DlgWaitInfo.h"
#include "HidapiBackend.h"
#include "LQ310App.h"
#include "MainFrame.h"
#include "QtText.h"
#include "UdevMonitor.h"
#include "ViewPorts.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

} // namespace

CDeviceBridge::CDeviceBridge(CLQ310App& app, CMainFrame& frame, const Options& options)
    : QObject(&frame), m_app(app), m_frame(frame), m_simulated(m_clock)
{
    for (const QString& product : options.simulate) {
        m_simulated.Add(product.toStdString());
    }
    if (options.realInstruments) {
        m_real = std::make_unique<HidapiBackend>();
    }
    m_backend = std::make_unique<CombinedHidBackend>(m_real.get(), &m_simulated);
    m_link = std::make_unique<DeviceLink>(*m_backend, m_clock);
    DeviceUi ui{*this, *this, *this, *this, *this};
    m_controller = std::make_unique<DeviceController>(*m_link, m_app.State, m_clock, ui);

    // Timer 3 starts a confirmed download; the device logic stops it at its first tick.
    m_downloadTimer = new QTimer(this);
    connect(m_downloadTimer, &QTimer::timeout, this, [this] { OnTimer(TimerDownload); });

    if (options.watchPlugEvents) {
        m_monitor = std::make_unique<UdevMonitor>();
        if (m_monitor->IsValid() && m_monitor->Fd() >= 0) {
            m_notifier = new QSocketNotifier(m_monitor->Fd(), QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &CDeviceBridge::ReadPlugNotices);
        }
    }
}

CDeviceBridge::~CDeviceBridge()
{
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
    }
    m_link->Close();
}

void CDeviceBridge::ReadPlugNotices()
{
    while (const std::optional<DeviceChange> change = m_monitor->Receive()) {
        m_controller->OnDeviceChange(change->kind, change->path);
    }
    m_frame.UpdateCommandStates();
    m_frame.UpdateDevicePane();
}

bool CDeviceBridge::IsConnected() const
{
    return m_link->Connected;
}

bool CDeviceBridge::StatusValid() const
{
    return m_app.State.StatusValid;
}

QString CDeviceBridge::DeviceName() const
{
    // Every identified model is shown as the instrument ("Meter"); an
    // unidentified one leaves the name empty.
    return ModelPrefix(m_app.State.DevType).empty() ? QString() : QText(TextId::AppPaneMeter);
}

bool CDeviceBridge::IsCommandEnabled(int commandId) const
{
    if (commandId == IdSetParameters && !m_paramEditor) {
        return false;
    }
    return m_controller->IsCommandEnabled(commandId);
}

void CDeviceBridge::RunCommand(int commandId)
{
    switch (commandId) {
    case IdConnect:
        m_controller->OnConnect();
        break;
    case IdDisconnect:
        m_controller->OnDisconnect();
        break;
    case IdReadParameters:
        m_controller->OnReadParameters();
        break;
    case IdSetParameters:
        m_controller->OnSetParameters();
        break;
    case IdSetTime:
        m_controller->OnSetTime();
        break;
    case IdRefresh:
        m_controller->OnRefresh();
        break;
    case IdStopRecording:
        m_controller->OnStopRecording();
        break;
    case IdDataDownload:
        m_controller->OnDataDownload();
        break;
    case IdRecvTestData:
        m_controller->OnRecvTestData();
        m_frame.UpdateCaption();
        break;
    default:
        break;
    }
}

void CDeviceBridge::OnTimer(int timerId)
{
    m_controller->OnTimer(timerId);
}

void CDeviceBridge::Close()
{
    m_link->Close();
}

// --- Prompts ---------------------------------------------------------------

bool CDeviceBridge::ShowMessage(MessageKind kind, std::string_view text)
{
    return m_app.Prompts().Message(&m_frame, BoxKindOf(kind), FromUtf8(text));
}

std::optional<int> CDeviceBridge::SelectDevice(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names) {
        list.append(QString::fromStdString(name));
    }
    return m_app.Prompts().SelectDevice(&m_frame, list);
}

std::optional<std::filesystem::path>
CDeviceBridge::AskSavePath(const std::filesystem::path& proposed, std::string_view title,
                           std::string_view filter, std::string_view extension)
{
    const QString path = m_app.Prompts().SaveFileName(&m_frame, FromUtf8(title),
                                                      QFile::decodeName(proposed.string().c_str()),
                                                      FromUtf8(filter), FromUtf8(extension));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::optional<TestParam> CDeviceBridge::EditSettingParams(const TestParam& block, int model)
{
    return m_paramEditor ? m_paramEditor(block, model) : std::nullopt;
}

// --- Live view ---------------------------------------------------------------

LiveViewPort* CDeviceBridge::LiveView() const
{
    return dynamic_cast<LiveViewPort*>(m_frame.View(0));
}

void CDeviceBridge::UpdataControl()
{
    if (LiveViewPort* live = LiveView()) {
        live->UpdataControl();
    }
    m_frame.UpdateCommandStates();
}

void CDeviceBridge::RefreshDisp()
{
    if (LiveViewPort* live = LiveView()) {
        live->RefreshDisp();
    }
}

void CDeviceBridge::Repaint()
{
    if (LiveViewPort* live = LiveView()) {
        live->Repaint();
    }
}

void CDeviceBridge::FillParamList(ParamList list, const ParamTexts& texts, int model)
{
    if (LiveViewPort* live = LiveView()) {
        live->FillParamList(list, texts, model);
    }
}

// --- Wait window -------------------------------------------------------------

void CDeviceBridge::Prepare(std::string_view firstLine, std::string_view secondLine, int lineCount)
{
    CDlgWaitInfo* wait = m_frame.WaitDialog();
    wait->CenterOnWindow(&m_frame);
    wait->LineCount = lineCount;
    wait->Lines[0] = FromUtf8(firstLine);
    wait->Lines[1] = FromUtf8(secondLine);
}

void CDeviceBridge::BeginWait(int total)
{
    CDlgWaitInfo* wait = m_frame.WaitDialog();
    wait->BeginWait(total);
    wait->show();
    wait->raise();
    wait->repaint();
}

void CDeviceBridge::Step(int position, std::string_view secondLine)
{
    CDlgWaitInfo* wait = m_frame.WaitDialog();
    wait->Lines[1] = FromUtf8(secondLine);
    wait->SetProgress(position);
    wait->DrawInfo();
}

void CDeviceBridge::Finish()
{
    m_frame.WaitDialog()->Finishing = 1;
}

// --- Frame -------------------------------------------------------------------

void CDeviceBridge::StartTimer(int id, int periodMs)
{
    // Timers 1 and 2 run for the main window's whole life.
    if (id == TimerDownload) {
        m_downloadTimer->start(periodMs);
    }
}

void CDeviceBridge::KillTimer(int id)
{
    if (id == TimerDownload) {
        m_downloadTimer->stop();
    }
}

void CDeviceBridge::PostRecvTestData()
{
    QMetaObject::invokeMethod(
        this, [this] { m_frame.OnCommand(IdRecvTestData); }, Qt::QueuedConnection);
}

bool CDeviceBridge::IsLiveViewShown() const
{
    return m_frame.ActiveView() == 0;
}

void CDeviceBridge::ShowLiveView()
{
    m_frame.SwitchView(IdViewCommunication);
}

void CDeviceBridge::ShowRecordBrowser()
{
    m_frame.SwitchView(IdViewDataView);
}

void CDeviceBridge::SetLampImage(int k, bool /*captionToo*/)
{
    // The frame puts the lamp into the caption bar while the live view is shown.
    m_frame.ShowLamp(k);
}

void CDeviceBridge::RecordSaved(const std::filesystem::path& path)
{
    const QString saved = QFile::decodeName(path.string().c_str());
    m_app.Settings.DatRecFile = saved;
    m_app.AddRecentFile(saved);
}

void CDeviceBridge::LoadRecord(const TestRecord& record)
{
    if (CRecordPage* page = m_frame.RecordPage()) {
        page->LoadRecord(record);
    }
}
