#pragma once

#include "app/FrameDevice.h"
#include "device/Clock.h"
#include "device/DeviceController.h"
#include "device/DeviceLink.h"
#include "device/MakeBackend.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class AppPrompts;
class DeviceShell;
class QSocketNotifier;
class QTimer;
class RecordPage;
class UdevMonitor;

// Connects the device link's logic to the main window: its questions become
// message boxes and dialogs, its timers Qt timers, its lamp the status bar's,
// and udev's plug notices reach it through a socket notifier. It knows the
// window only through its ports. GUI thread only.
class DeviceBridge final : public QObject,
                           public FrameDevice,
                           private DevicePrompts,
                           private LiveViewPort,
                           private WaitWindowPort,
                           private FramePort,
                           private RecordBrowserPort
{
    Q_OBJECT
public:
    struct Options
    {
        QStringList simulate;        // product strings of simulated instruments
        QString simulateControl;     // their command file (SimulationControl), or empty
        bool realInstruments = true; // also look for attached ones (hidapi)
        bool watchPlugEvents = true; // udev notices
    };

    // `state`, `shell` and `prompts` must outlive the bridge; `parent` owns it.
    DeviceBridge(DeviceState& state, DeviceShell& shell, AppPrompts& prompts,
                 const Options& options, QObject* parent);
    ~DeviceBridge() override;

    // FrameDevice
    bool IsConnected() const override;
    bool StatusValid() const override;
    QString DeviceName() const override;
    bool IsCommandEnabled(DeviceCommand command) const override;
    void RunCommand(DeviceCommand command) override;
    void OnTimer(int timerId) override;
    void Close() override;

    // The views the device logic fills; either may be null. They must outlive
    // the bridge or be cleared first.
    void SetViews(LiveViewPort* live, RecordPage* records);

    DeviceController& Controller() { return *m_controller; }
    SimulatedHidBackend& Simulated() { return m_backends->Simulated(); }
    DeviceLink& Link() { return *m_link; }
    // The Set Parameters dialog, installed by the application; without it the
    // command stays disabled.
    using ParamEditor = std::function<std::optional<TestParam>(const TestParam&, int)>;
    void SetParamEditor(ParamEditor editor) { m_paramEditor = std::move(editor); }

private:
    // DevicePrompts
    bool ShowMessage(MessageKind kind, std::string_view text) override;
    std::optional<int> SelectDevice(const std::vector<std::string>& names) override;
    std::optional<std::filesystem::path> AskSavePath(const std::filesystem::path& proposed,
                                                     std::string_view title,
                                                     std::string_view filter,
                                                     std::string_view extension) override;
    std::optional<TestParam> EditSettingParams(const TestParam& block, int model) override;
    NewRunChoice AskNewRun(std::string_view text) override;
    // LiveViewPort
    void UpdataControl() override;
    void RefreshDisp() override;
    void Repaint() override;
    void FillParamList(ParamList list, const ParamTexts& texts, int model) override;
    // WaitWindowPort
    void Prepare(std::string_view firstLine, std::string_view secondLine, int lineCount) override;
    void BeginWait(int total) override;
    void Step(int position, std::string_view secondLine) override;
    void Finish() override;
    // FramePort
    void StartTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    void PostRecvTestData() override;
    bool IsLiveViewShown() const override;
    void ShowLiveView() override;
    void ShowRecordBrowser() override;
    void SetLampImage(int k, bool captionToo) override;
    void RecordSaved(const std::filesystem::path& path) override;
    // RecordBrowserPort
    void LoadRecord(const TestRecord& record) override;

    void ReadPlugNotices();

    DeviceState& m_state;
    DeviceShell& m_shell;
    AppPrompts& m_prompts;
    SystemClock m_clock;
    std::unique_ptr<HidBackends> m_backends;
    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<DeviceController> m_controller;
    std::unique_ptr<UdevMonitor> m_monitor;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_downloadTimer = nullptr;
    LiveViewPort* m_live = nullptr;
    RecordPage* m_records = nullptr;
    ParamEditor m_paramEditor;
};
