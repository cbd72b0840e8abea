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
#include <utility>
#include <vector>

class DeviceWorker;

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
// order on the device thread. What the controller shows comes back to `gui`
// on the GUI thread, queued and in order. A question goes to `gui` the same
// way and its answer comes back as a job of its own: the device thread never
// waits for a person, so the poll, the lamp and plug notices go on while a
// box or dialog is open. Before each call on `gui` the GUI's copy of the
// device state (`guiState`) is replaced by a whole copy of the device side's.
//
// Construct, use and destroy on the GUI thread. `guiState` and `gui` must
// outlive this object; `gui` must call each reply on the GUI thread (an
// answer after destruction is dropped). Destruction cancels a download
// after its page, answers every open question with Cancel and joins the
// thread.
class DeviceThread final : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        BackendOptions backend;
        std::filesystem::path savedRunsFile; // empty: none (DeviceController)
        // Opens the backends and starts the thread only at Start(), so a
        // window can paint before the system's devices are looked at. Work
        // posted meanwhile waits and runs, in order, once started.
        bool startLater = false;
    };
    using Job = std::function<void(DeviceController&)>;
    using Visitor = std::function<void(DeviceController&, HidBackends&)>;

    DeviceThread(DeviceState& guiState, DeviceUi& gui, const Setup& setup,
                 QObject* parent = nullptr);
    ~DeviceThread() override;
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    // Opens the backends and starts the thread of a `startLater` setup; no
    // effect when already started.
    void Start();
    bool Started() const { return m_worker != nullptr; }

    // Runs `job` on the device thread after what was posted before. A user
    // command counts as busy until it has settled, and so does every open
    // question and every step still to come (a download's timer and pages).
    void Post(Job job, bool userCommand = true);
    // A timer tick of the main frame; a tick of the same timer that has not
    // run yet makes this one redundant, so a long download never piles them up.
    void Tick(int timerId);
    void Notify(const DeviceChange& change);
    // The download in progress ends after its current page; nothing is saved.
    void RequestCancel();

    const LinkSnapshot& Link() const { return m_link; }
    // A user command is queued or running, or waits for an answer or a step.
    bool Busy() const { return m_userJobs > 0 || m_open > 0; }
    // Processes the GUI's events until every posted job has settled and no
    // question or step is open, or the time is up; true when idle. For tests
    // and tools, not for the window.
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
    void Send(Job job, bool userCommand);
    // GUI thread: takes what the worker published.
    void Accept(const DeviceState& state, const LinkSnapshot& link);
    // GUI thread: the user answered question `id`.
    void Answer(int id, const DeviceAnswer& answer);

    DeviceState& m_guiState;
    DeviceUi& m_gui;
    Setup m_setup;
    std::vector<std::pair<Job, bool>> m_beforeStart; // posts waiting for Start()
    QThread m_thread;
    DeviceWorker* m_worker = nullptr; // lives on m_thread; deleted by the destructor
    LinkSnapshot m_link;
    int m_userJobs = 0;
    int m_jobs = 0;
    int m_open = 0; // questions and steps not yet done
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_tickQueued[4]{};
};
