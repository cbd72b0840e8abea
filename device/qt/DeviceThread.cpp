#include "device/qt/DeviceThread.h"

#include "diag/Log.h"
#include "model/Texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {
constexpr int kControlPollMs = 200;
} // namespace

// The device side: owns the backends, the link, the controller and their
// state, and stands for the GUI's DeviceUi on the device thread: what is
// shown is queued to the GUI, questions are handed over and their answers
// come back as jobs, and steps run on this thread's own timers. Lives on the
// device thread.
class DeviceWorker final : public QObject, private DeviceUi, private DeviceSteps
{
public:
    DeviceWorker(DeviceThread& owner, DeviceUi& gui, const DeviceState& initial,
                 const DeviceThread::Setup& setup)
        : m_owner(owner), m_gui(gui), m_backends(MakeBackend(setup.backend, m_clock)),
          m_link(m_backends->Backend(), m_clock), m_state(initial),
          m_controller(m_link, m_state, m_clock, *this, *this)
    {
        m_controller.SetSavedRunsFile(setup.savedRunsFile);
        if (SimulationControl* control = m_backends->Control()) {
            // An unplug written to the file reaches the controller as the
            // system's notice would: after the exchange in progress.
            control->SetChangeNotice([this](const DeviceChange& change) {
                QMetaObject::invokeMethod(
                    this,
                    [this, change] {
                        Run(
                            [change](DeviceController& c) {
                                c.OnDeviceChange(change.kind, change.path);
                            },
                            false);
                    },
                    Qt::QueuedConnection);
            });
            m_controlTimer = new QTimer(this);
            connect(m_controlTimer, &QTimer::timeout, this, [control] { control->Poll(); });
            m_controlTimer->start(kControlPollMs);
        }
    }

    // Runs a job; `counted` when the GUI counted it in (Post, an answer),
    // `closesStep` when it is a step the GUI counts as open.
    void Run(const DeviceThread::Job& job, bool userCommand, bool counted = false,
             bool closesStep = false)
    {
        Visit([&job](DeviceController& c, HidBackends&) { job(c); }, userCommand, counted,
              closesStep);
    }

    void Visit(const DeviceThread::Visitor& visit, bool userCommand, bool counted,
               bool closesStep = false)
    {
        // A command that fails says why itself (in use, unplugged, no answer).
        visit(m_controller, *m_backends);
        // One message for the counts and Settled: a step's next step is
        // counted open (queued during the visit) before this one closes, so
        // the window never sees an idle moment in between; and the commands
        // it enables on Settled see the counts already down.
        ToGui([owner = &m_owner, userCommand, counted, closesStep] {
            if (counted) {
                --owner->m_jobs;
                if (userCommand) {
                    --owner->m_userJobs;
                }
            }
            if (closesStep) {
                --owner->m_open;
            }
            emit owner->Settled();
        });
    }

    // The GUI's answer to question `id`, on the device thread.
    void Answer(int id, const DeviceAnswer& answer)
    {
        std::optional<Reply> reply;
        if (const auto open = m_questions.find(id); open != m_questions.end()) {
            reply = std::move(open->second);
            m_questions.erase(open);
        }
        // Counted by the GUI even when the question was already closed.
        Run(
            [&reply, &answer](DeviceController&) {
                if (reply) {
                    (*reply)(answer);
                }
            },
            false, true);
    }

    // On the device thread, before it ends: every open question is answered
    // with Cancel, so each command ends as it would on the user's Cancel;
    // nothing of it may outlive the thread.
    void Shutdown(QThread* guiThread)
    {
        m_controller.CancelDownload();
        while (!m_questions.empty()) {
            auto open = m_questions.begin();
            const DeviceAnswer cancel = open->second.cancel;
            Reply reply = std::move(open->second);
            m_questions.erase(open);
            reply(cancel);
        }
        m_link.Close();
        delete m_controlTimer;
        m_controlTimer = nullptr;
        m_stepTimers.clear();
        moveToThread(guiThread);
    }

private:
    // An open question's reply, with the answer that stands for Cancel.
    struct Reply
    {
        DeviceUi::Reply reply;
        DeviceAnswer cancel;
        void operator()(const DeviceAnswer& answer) const { reply(answer); }
    };

    LinkSnapshot Snapshot() const { return {m_link.Connected, m_link.LastOpenError()}; }

    // Queues `call` for the GUI thread, after handing it a whole copy of the
    // state.
    void ToGui(std::function<void()> call)
    {
        QMetaObject::invokeMethod(
            &m_owner,
            [owner = &m_owner, state = m_state, link = Snapshot(), call = std::move(call)] {
                owner->Accept(state, link);
                call();
            },
            Qt::QueuedConnection);
    }

    // Runs `step` on this thread after `ms`; open until it has run.
    void Schedule(int ms, std::function<void()> step, bool userCommand)
    {
        if (m_owner.m_stopping) {
            return;
        }
        ToGui([owner = &m_owner] { ++owner->m_open; });
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QTimer* raw = timer.get();
        connect(raw, &QTimer::timeout, this, [this, raw, step = std::move(step), userCommand] {
            // The step's own timer goes when the step has run, not before: it
            // still holds the step.
            std::unique_ptr<QTimer> done = std::move(m_stepTimers[raw]);
            m_stepTimers.erase(raw);
            Run([&step](DeviceController&) { step(); }, userCommand, false, true);
            done.release()->deleteLater();
        });
        m_stepTimers.emplace(raw, std::move(timer));
        raw->start(ms);
    }

    // DeviceUi
    void Show(const DeviceEvent& event) override
    {
        // Timer 3 and the posted worker are this side's business.
        if (const auto* start = std::get_if<DeviceShow::StartTimer>(&event)) {
            Schedule(
                start->periodMs, [this] { m_controller.OnTimer(TimerDownload); }, false);
            return;
        }
        if (std::holds_alternative<DeviceShow::KillTimer>(event)) {
            return; // the step above is a single shot
        }
        if (std::holds_alternative<DeviceShow::PostRecvTestData>(event)) {
            // A job of the user's: the download is what they asked for.
            Schedule(
                0, [this] { m_controller.OnRecvTestData(); }, true);
            return;
        }
        ToGui([gui = &m_gui, event] { gui->Show(event); });
    }

    void Ask(const DeviceQuestion& question, DeviceUi::Reply reply) override
    {
        const DeviceAnswer cancel = CancelAnswer(question);
        if (m_owner.m_stopping) {
            reply(cancel);
            return;
        }
        const int id = ++m_lastQuestion;
        m_questions.emplace(id, Reply{std::move(reply), cancel});
        ToGui([owner = &m_owner, gui = &m_gui, question, id] {
            ++owner->m_open;
            QPointer<DeviceThread> alive(owner);
            gui->Ask(question, [alive, id](const DeviceAnswer& answer) {
                if (alive) {
                    alive->Answer(id, answer);
                }
            });
        });
    }

    // DeviceSteps
    void After(int ms, std::function<void()> step) override
    {
        Schedule(ms, std::move(step), false);
    }

    DeviceThread& m_owner;
    DeviceUi& m_gui;
    SystemClock m_clock;
    std::unique_ptr<HidBackends> m_backends;
    DeviceLink m_link;
    DeviceState m_state;
    DeviceController m_controller;
    std::map<int, Reply> m_questions;
    int m_lastQuestion = 0;
    std::map<QTimer*, std::unique_ptr<QTimer>> m_stepTimers;
    QTimer* m_controlTimer = nullptr; // owned by this object; only with a control file
};

DeviceThread::DeviceThread(DeviceState& guiState, DeviceUi& gui, const Setup& setup,
                           QObject* parent)
    : QObject(parent), m_guiState(guiState), m_gui(gui), m_setup(setup)
{
    m_thread.setObjectName(QStringLiteral("device"));
    if (!setup.startLater) {
        Start();
    }
}

void DeviceThread::Start()
{
    if (m_worker != nullptr) {
        return;
    }
    m_worker = new DeviceWorker(*this, m_gui, m_guiState, m_setup);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    for (auto& [job, userCommand] : std::exchange(m_beforeStart, {})) {
        Send(std::move(job), userCommand);
    }
}

DeviceThread::~DeviceThread()
{
    m_stopping = true;
    if (m_worker == nullptr) {
        return; // never started: nothing runs, nothing to join
    }
    QThread* guiThread = thread();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, guiThread] { worker->Shutdown(guiThread); },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void DeviceThread::Post(Job job, bool userCommand)
{
    ++m_jobs;
    if (userCommand) {
        ++m_userJobs;
    }
    if (m_worker == nullptr) {
        m_beforeStart.emplace_back(std::move(job), userCommand);
        return;
    }
    Send(std::move(job), userCommand);
}

void DeviceThread::Send(Job job, bool userCommand)
{
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, job = std::move(job), userCommand] {
            worker->Run(job, userCommand, true);
        },
        Qt::QueuedConnection);
}

void DeviceThread::Answer(int id, const DeviceAnswer& answer)
{
    if (m_stopping) {
        return;
    }
    --m_open;
    ++m_jobs;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, id, answer] { worker->Answer(id, answer); },
        Qt::QueuedConnection);
}

void DeviceThread::RequestCancel()
{
    Post([](DeviceController& c) { c.CancelDownload(); }, false);
}

void DeviceThread::Tick(int timerId)
{
    if (timerId < 0 || timerId >= 4 || m_tickQueued[timerId].exchange(true)) {
        return;
    }
    Post(
        [this, timerId](DeviceController& c) {
            m_tickQueued[timerId] = false;
            c.OnTimer(timerId);
        },
        false);
}

void DeviceThread::Notify(const DeviceChange& change)
{
    Post([change](DeviceController& c) { c.OnDeviceChange(change.kind, change.path); }, false);
}

void DeviceThread::Accept(const DeviceState& state, const LinkSnapshot& link)
{
    m_guiState = state;
    m_link = link;
}

bool DeviceThread::WaitIdle(int timeoutMs)
{
    const auto idle = [this] { return m_jobs == 0 && m_open == 0 && !m_guiState.DownloadPending; };
    if (idle()) {
        return true;
    }
    // Sleeps until something arrives instead of spinning, which would take
    // the device thread's core; and no QEventLoop::exec(), which a pending
    // quit of the application would end early.
    QTimer wake;
    wake.start(20);
    QElapsedTimer clock;
    clock.start();
    while (!idle() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return idle();
}

void DeviceThread::RunAndWait(const Visitor& visit)
{
    Start();
    ++m_jobs;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, visit] { worker->Visit(visit, false, true); },
        Qt::QueuedConnection);
    WaitIdle(60000);
}
