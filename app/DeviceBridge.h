#pragma once

#include "Clock.h"
#include "CombinedHidBackend.h"
#include "DeviceController.h"
#include "DeviceLink.h"
#include "FrameDevice.h"
#include "SimulatedHidBackend.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class CLQ310App;
class CMainFrame;
class HidapiBackend;
class QSocketNotifier;
class QTimer;
class UdevMonitor;

// Connects the device link's logic to the main window: its questions become
// message boxes and dialogs, its timers Qt timers, its lamp the status bar's,
// and udev's plug notices reach it through a socket notifier.
class CDeviceBridge final : public QObject,
                            public CFrameDevice,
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
        bool realInstruments = true; // also look for attached ones (hidapi)
        bool watchPlugEvents = true; // udev notices
    };

    CDeviceBridge(CLQ310App& app, CMainFrame& frame, const Options& options);
    ~CDeviceBridge() override;

    // CFrameDevice
    bool IsConnected() const override;
    bool StatusValid() const override;
    QString DeviceName() const override;
    bool IsCommandEnabled(int commandId) const override;
    void RunCommand(int commandId) override;
    void OnTimer(int timerId) override;
    void Close() override;

    DeviceController& Controller() { return *m_controller; }
    SimulatedHidBackend& Simulated() { return m_simulated; }
    DeviceLink& Link() { return *m_link; }
    // The Set Parameters dialog, installed by the live view; without it the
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
    LiveViewPort* LiveView() const;

    CLQ310App& m_app;
    CMainFrame& m_frame;
    SystemClock m_clock;
    SimulatedHidBackend m_simulated;
    std::unique_ptr<HidapiBackend> m_real;
    std::unique_ptr<CombinedHidBackend> m_backend;
    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<DeviceController> m_controller;
    std::unique_ptr<UdevMonitor> m_monitor;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_downloadTimer = nullptr;
    ParamEditor m_paramEditor;
};
