#pragma once

#include "device/DeviceChange.h"
#include "device/DeviceController.h"
#include "device/MakeBackend.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

class DeviceWorker;
struct DeviceFields;

// What the GUI thread knows of the link between two pieces of device work.
struct LinkSnapshot
{
    bool connected = false;
    // Why the last open failed (kInUseByAnotherProgram...), empty after a good one.
    std::string lastOpenError;
};

// Runs the device logic (backends, link, controller) on a thread of its own,
// so that no exchange with an instrument ever blocks the window.
//
// The GUI thread posts commands, timer ticks and plug notices; they run in
// order on the device thread. What the controller tells the screen comes
// back to `gui`'s ports on the GUI thread, queued and in order; its
// questions (message boxes, dialogs) block the device thread until the GUI
// answers them. Before each of those calls the GUI's copy of the device
// state (`guiState`) is brought up to date, so views read it as before; the
// record image and the decoded record travel only with LoadRecord.
//
// Construct, use and destroy on the GUI thread. `guiState` and the ports of
// `gui` must outlive this object. Destruction cancels a download after its
// page, answers a pending question with Cancel and joins the thread.
class DeviceThread final : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        BackendOptions backend;
        std::filesystem::path savedRunsFile; // empty: none (DeviceController)
    };
    using Job = std::function<void(DeviceController&)>;
    using Visitor = std::function<void(DeviceController&, HidBackends&)>;

    DeviceThread(DeviceState& guiState, DeviceUi gui, const Setup& setup,
                 QObject* parent = nullptr);
    ~DeviceThread() override;
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    // Runs `job` on the device thread after what was posted before. A user
    // command counts as busy until it has settled.
    void Post(Job job, bool userCommand = true);
    // A timer tick of the main frame; a tick of the same timer that has not
    // run yet makes this one redundant, so a long download never piles them up.
    void Tick(int timerId);
    void Notify(const DeviceChange& change);
    // The download in progress ends after its current page; nothing is saved.
    void RequestCancel() { m_cancel = true; }

    const LinkSnapshot& Link() const { return m_link; }
    // A user command is queued or running.
    bool Busy() const { return m_userJobs > 0; }
    // Processes the GUI's events until every posted job has settled, or the
    // time is up; true when idle. For tests and tools, not for the window.
    bool WaitIdle(int timeoutMs);
    // Runs `visit` on the device thread with the controller and the backends
    // and returns when it has (the GUI's events are processed meanwhile, so
    // it may ask questions). For tests and tools.
    void RunAndWait(const Visitor& visit);

signals:
    // A posted job ran to its end and the GUI's copies are current.
    void Settled();

private:
    friend class DeviceWorker;
    // GUI thread: takes what the worker published.
    void Accept(const DeviceFields& fields, const LinkSnapshot& link);

    DeviceState& m_guiState;
    QThread m_thread;
    DeviceWorker* m_worker = nullptr; // lives on m_thread; deleted by the destructor
    LinkSnapshot m_link;
    int m_userJobs = 0;
    int m_jobs = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_tickQueued[4]{};
};
