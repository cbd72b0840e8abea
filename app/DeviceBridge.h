#pragma once

#include "app/FrameDevice.h"
#include "audit/AuditEntry.h"
#include "device/DeviceController.h"
#include "device/qt/DeviceThread.h"
#include "live/LiveViewPort.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class AppPrompts;
class AuditSink;
class DeviceShell;
class QSocketNotifier;
class RecordPage;
class UdevMonitor;

// Connects the device link's logic to the main window: its questions become
// message boxes and dialogs, its lamp the status bar's, and udev's plug
// notices reach it through a socket notifier. The logic itself runs on the
// device thread (DeviceThread); this side only answers and shows. It knows
// the window only through its ports. GUI thread only.
class DeviceBridge final : public QObject, public FrameDevice, private DeviceUi
{
    Q_OBJECT
public:
    struct Options
    {
        QStringList simulate;        // product strings of simulated instruments
        QString simulateControl;     // their command file (SimulationControl), or empty
        bool realInstruments = true; // also look for attached ones (hidapi)
        bool watchPlugEvents = true; // udev notices
        // Where the saved runs are remembered (device/SavedRuns.h), or empty for nowhere.
        QString savedRunsFile;
        // Looks at the system's devices only from Start() on (after the
        // window's first paint); commands given before wait for it.
        bool startLater = false;
    };

    // `state`, `shell` and `prompts` must outlive the bridge; `parent` owns it.
    DeviceBridge(DeviceState& state, DeviceShell& shell, AppPrompts& prompts,
                 const Options& options, QObject* parent);
    ~DeviceBridge() override;
    // Starts the device thread and the plug notices of a `startLater` bridge;
    // a user command starts them too. No effect once started.
    void Start();
    bool Started() const { return m_device->Started(); }

    // FrameDevice
    bool IsConnected() const override;
    bool StatusValid() const override;
    bool Unplugged() const override;
    QString DeviceName() const override;
    bool IsCommandEnabled(DeviceCommand command) const override;
    void RunCommand(DeviceCommand command) override;
    void OnTimer(int timerId) override;
    void Close() override;

    // The views the device logic fills; either may be null. They must outlive
    // the bridge or be cleared first.
    void SetViews(LiveViewPort* live, RecordPage* records);

    // The live view's requests and the lamp's first update, run on the device thread.
    void SetAutoRefresh(bool on);
    void SetReadInterval(int seconds);
    void UpdateLamp();
    // A record file was opened in the window: the device side takes its
    // model and path, as downloads and Set Parameters use them.
    void RecordOpened();
    // Runs `visit` on the device thread and waits (tests, screenshots).
    void RunOnDevice(const DeviceThread::Visitor& visit) { m_device->RunAndWait(visit); }
    DeviceThread& Device() { return *m_device; }
    // The Set Parameters dialog, installed by the application; without it the
    // command stays disabled.
    using ParamEditor = std::function<std::optional<TestParam>(const TestParam&, int)>;
    void SetParamEditor(ParamEditor editor) { m_paramEditor = std::move(editor); }
    // The audit trail every command of the instrument is entered in (null:
    // none). A command is not sent while the trail cannot be written; Set
    // Parameters and Stop ask for a reason before anything is sent. It must
    // outlive the bridge or be cleared first.
    void SetAudit(AuditSink* audit) { m_audit = audit; }

private:
    struct Shower;
    struct Asker;

    // DeviceUi, on the GUI thread (the device thread relays every call here).
    void Show(const DeviceEvent& event) override;
    void Ask(const DeviceQuestion& question, Reply reply) override;

    void ReadPlugNotices();
    void OnSettled();
    void Run(DeviceThread::Job job);
    // The command's end, on the device thread: what it did, for the trail.
    CommandDone AuditDone(DeviceController& c, AuditAction action);
    // Back on the GUI thread: the entry completed with what was asked here.
    void FinishAudit(AuditEntry entry, CommandResult result);
    // The reason the user gives for the running command; false for Cancel.
    bool AskReason();
    void RecordDownload(AuditOutcome outcome, const QString& cause, const QString& path,
                        int samples);

    DeviceState& m_state;
    DeviceShell& m_shell;
    AppPrompts& m_prompts;
    std::unique_ptr<DeviceThread> m_device;
    bool m_watchPlugEvents = true;
    std::unique_ptr<UdevMonitor> m_monitor;
    QSocketNotifier* m_notifier = nullptr;
    bool m_wasSilent = false;
    QString m_notice; // the instrument's word in the status bar, empty for none
    LiveViewPort* m_live = nullptr;
    RecordPage* m_records = nullptr;
    ParamEditor m_paramEditor;
    AuditSink* m_audit = nullptr;
    DeviceCommand m_current = DeviceCommand::Refresh;
    AuditEntry m_pending;       // the running command's reason and changed values
    QString m_lastWarning;      // the last warning shown: a failed command's cause
    bool m_downloading = false; // the download's worker runs; its end is an event
};
