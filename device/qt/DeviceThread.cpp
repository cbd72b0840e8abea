#include "device/qt/DeviceThread.h"

#include "diag/Log.h"
#include "model/Texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

// What the device side decides, without the record image and the decoded
// record: copied to the GUI before every call that may read it.
struct DeviceFields
{
    int DevType = DeviceNone;
    int ReadParamInterval = 5;
    bool EnAutoReadParam = true;
    bool StatusValid = false;
    CTestCtrl TestCtrl;
    bool PollingAllowed = true;
    bool DownloadPending = false;
    std::string RecordPath;
    bool RecordLoaded = false;
    std::int64_t LastPoll = -1;
    int LampIndex = -1;
    std::int64_t GreenSince = -1;
    std::int64_t DarkSince = -1;
    std::int64_t LastAnswerUtc = 0;
    std::int64_t SilentSinceUtc = 0;
    bool Unplugged = false;

    static DeviceFields Of(const DeviceState& s)
    {
        return {s.DevType,      s.ReadParamInterval, s.EnAutoReadParam, s.StatusValid,
                s.TestCtrl,     s.PollingAllowed,    s.DownloadPending, s.RecordPath,
                s.RecordLoaded, s.LastPoll,          s.LampIndex,       s.GreenSince,
                s.DarkSince,    s.LastAnswerUtc,     s.SilentSinceUtc,  s.Unplugged};
    }
    void Into(DeviceState& s) const
    {
        s.DevType = DevType;
        s.ReadParamInterval = ReadParamInterval;
        s.EnAutoReadParam = EnAutoReadParam;
        s.StatusValid = StatusValid;
        s.TestCtrl = TestCtrl;
        s.PollingAllowed = PollingAllowed;
        s.DownloadPending = DownloadPending;
        s.RecordPath = RecordPath;
        s.RecordLoaded = RecordLoaded;
        s.LastPoll = LastPoll;
        s.LampIndex = LampIndex;
        s.GreenSince = GreenSince;
        s.DarkSince = DarkSince;
        s.LastAnswerUtc = LastAnswerUtc;
        s.SilentSinceUtc = SilentSinceUtc;
        s.Unplugged = Unplugged;
    }
};

namespace {
constexpr std::chrono::milliseconds kAnswerPoll{50};
constexpr int kControlPollMs = 200;
} // namespace

// The device side: owns the backends, the link, the controller and their
// state, and stands for every port the controller talks to, passing each
// call on to the GUI's. Lives on the device thread.
class DeviceWorker final : public QObject,
                           private DevicePrompts,
                           private LiveViewPort,
                           private WaitWindowPort,
                           private FramePort,
                           private RecordBrowserPort
{
public:
    DeviceWorker(DeviceThread& owner, DeviceUi gui, const DeviceState& initial,
                 const DeviceThread::Setup& setup)
        : m_owner(owner), m_gui(gui), m_backends(MakeBackend(setup.backend, m_clock)),
          m_link(m_backends->Backend(), m_clock), m_state(CopyOf(initial)),
          m_controller(m_link, m_state, m_clock, DeviceUi{*this, *this, *this, *this, *this})
    {
        m_controller.SetSavedRunsFile(setup.savedRunsFile);
        m_downloadTimer = new QTimer(this);
        connect(m_downloadTimer, &QTimer::timeout, this,
                [this] { Run([](DeviceController& c) { c.OnTimer(TimerDownload); }, false); });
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

    // Runs a job; `counted` when the GUI counted it in (Post, a download).
    void Run(const DeviceThread::Job& job, bool userCommand, bool counted = false)
    {
        Visit([&job](DeviceController& c, HidBackends&) { job(c); }, userCommand, counted);
    }

    void Visit(const DeviceThread::Visitor& visit, bool userCommand, bool counted)
    {
        visit(m_controller, *m_backends);
        if (userCommand && !m_link.IsOpen() &&
            m_link.LastOpenError().find(kInUseByAnotherProgram) != std::string::npos) {
            ShowMessage(MessageKind::Warning, Text(TextId::DeviceInUse));
        }
        ToGui([this, userCommand, counted] {
            if (counted) {
                --m_owner.m_jobs;
                if (userCommand) {
                    --m_owner.m_userJobs;
                }
            }
            emit m_owner.Settled();
        });
    }

    // On the device thread, before it ends: nothing of it may outlive it.
    void Shutdown(QThread* guiThread)
    {
        m_link.Close();
        delete m_downloadTimer;
        m_downloadTimer = nullptr;
        delete m_controlTimer;
        m_controlTimer = nullptr;
        moveToThread(guiThread);
    }

private:
    static DeviceState CopyOf(const DeviceState& s)
    {
        DeviceState copy;
        copy.TzBiasMinutes = s.TzBiasMinutes;
        copy.DataFolder = s.DataFolder;
        DeviceFields::Of(s).Into(copy);
        return copy;
    }

    LinkSnapshot Snapshot() const { return {m_link.Connected, m_link.LastOpenError()}; }

    // Queues `call` for the GUI thread, after bringing its copies up to date.
    void ToGui(std::function<void()> call)
    {
        QMetaObject::invokeMethod(
            &m_owner,
            [owner = &m_owner, fields = DeviceFields::Of(m_state), link = Snapshot(),
             call = std::move(call)] {
                owner->Accept(fields, link);
                call();
            },
            Qt::QueuedConnection);
    }

    // Asks the GUI and waits for its answer; while the program is closing,
    // the answer is `fallback` (Cancel), so a question never holds up the end.
    template <class R> R AskGui(std::function<R()> ask, R fallback)
    {
        if (m_owner.m_stopping) {
            return fallback;
        }
        auto answer = std::make_shared<std::promise<R>>();
        std::future<R> future = answer->get_future();
        ToGui([answer, ask = std::move(ask), fallback, stopping = &m_owner.m_stopping] {
            answer->set_value(*stopping ? fallback : ask());
        });
        while (future.wait_for(kAnswerPoll) != std::future_status::ready) {
            if (m_owner.m_stopping) {
                return fallback;
            }
        }
        return future.get();
    }

    // DevicePrompts
    bool ShowMessage(MessageKind kind, std::string_view text) override
    {
        return AskGui<bool>(
            [this, kind, t = std::string(text)] { return m_gui.prompts.ShowMessage(kind, t); },
            false);
    }
    std::optional<int> SelectDevice(const std::vector<std::string>& names) override
    {
        return AskGui<std::optional<int>>(
            [this, names] { return m_gui.prompts.SelectDevice(names); }, std::nullopt);
    }
    std::optional<std::filesystem::path> AskSavePath(const std::filesystem::path& proposed,
                                                     std::string_view title,
                                                     std::string_view filter,
                                                     std::string_view extension) override
    {
        return AskGui<std::optional<std::filesystem::path>>(
            [this, proposed, t = std::string(title), f = std::string(filter),
             e = std::string(extension)] { return m_gui.prompts.AskSavePath(proposed, t, f, e); },
            std::nullopt);
    }
    std::optional<TestParam> EditSettingParams(const TestParam& block, int model) override
    {
        return AskGui<std::optional<TestParam>>(
            [this, block, model] { return m_gui.prompts.EditSettingParams(block, model); },
            std::nullopt);
    }
    NewRunChoice AskNewRun(std::string_view text) override
    {
        return AskGui<NewRunChoice>(
            [this, t = std::string(text)] { return m_gui.prompts.AskNewRun(t); },
            NewRunChoice::Cancel);
    }

    // LiveViewPort
    void UpdataControl() override
    {
        ToGui([this] { m_gui.live.UpdataControl(); });
    }
    void RefreshDisp() override
    {
        ToGui([this] { m_gui.live.RefreshDisp(); });
    }
    void Repaint() override
    {
        ToGui([this] { m_gui.live.Repaint(); });
    }
    void FillParamList(ParamList list, const ParamTexts& texts, int model) override
    {
        ToGui([this, list, texts, model] { m_gui.live.FillParamList(list, texts, model); });
    }

    // WaitWindowPort
    void Prepare(std::string_view first, std::string_view second, int lines) override
    {
        m_owner.m_cancel = false;
        ToGui([this, f = std::string(first), s = std::string(second), lines] {
            m_gui.wait.Prepare(f, s, lines);
        });
    }
    void BeginWait(int total) override
    {
        ToGui([this, total] { m_gui.wait.BeginWait(total); });
    }
    void Step(int position, std::string_view second) override
    {
        ToGui([this, position, s = std::string(second)] { m_gui.wait.Step(position, s); });
    }
    void Finish() override
    {
        ToGui([this] { m_gui.wait.Finish(); });
    }
    bool CancelRequested() override { return m_owner.m_cancel || m_owner.m_stopping; }

    // FramePort
    void StartTimer(int id, int periodMs) override
    {
        if (id == TimerDownload && m_downloadTimer != nullptr) {
            m_downloadTimer->start(periodMs);
        }
    }
    void KillTimer(int id) override
    {
        if (id == TimerDownload && m_downloadTimer != nullptr) {
            m_downloadTimer->stop();
        }
    }
    void PostRecvTestData() override
    {
        // Counted as a job of the user's: the download is what they asked for.
        ToGui([owner = &m_owner] {
            ++owner->m_jobs;
            ++owner->m_userJobs;
        });
        QMetaObject::invokeMethod(
            this, [this] { Run([](DeviceController& c) { c.OnRecvTestData(); }, true, true); },
            Qt::QueuedConnection);
    }
    bool IsLiveViewShown() const override
    {
        auto* self = const_cast<DeviceWorker*>(this);
        return self->AskGui<bool>([self] { return self->m_gui.frame.IsLiveViewShown(); }, true);
    }
    void ShowLiveView() override
    {
        ToGui([this] { m_gui.frame.ShowLiveView(); });
    }
    void ShowRecordBrowser() override
    {
        ToGui([this] { m_gui.frame.ShowRecordBrowser(); });
    }
    void SetLampImage(int k, bool captionToo) override
    {
        ToGui([this, k, captionToo] { m_gui.frame.SetLampImage(k, captionToo); });
    }
    void RecordSaved(const std::filesystem::path& path) override
    {
        ToGui([this, path] { m_gui.frame.RecordSaved(path); });
    }

    // RecordBrowserPort
    void LoadRecord(const TestRecord& record) override
    {
        ToGui([this, copy = record] { m_gui.browser.LoadRecord(copy); });
    }

    DeviceThread& m_owner;
    DeviceUi m_gui;
    SystemClock m_clock;
    std::unique_ptr<HidBackends> m_backends;
    DeviceLink m_link;
    DeviceState m_state;
    DeviceController m_controller;
    QTimer* m_downloadTimer = nullptr; // owned by this object
    QTimer* m_controlTimer = nullptr;  // owned by this object; only with a control file
};

DeviceThread::DeviceThread(DeviceState& guiState, DeviceUi gui, const Setup& setup, QObject* parent)
    : QObject(parent), m_guiState(guiState)
{
    m_thread.setObjectName(QStringLiteral("device"));
    m_worker = new DeviceWorker(*this, gui, guiState, setup);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

DeviceThread::~DeviceThread()
{
    m_stopping = true;
    m_cancel = true;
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
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, job = std::move(job), userCommand] {
            worker->Run(job, userCommand, true);
        },
        Qt::QueuedConnection);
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

void DeviceThread::Accept(const DeviceFields& fields, const LinkSnapshot& link)
{
    fields.Into(m_guiState);
    m_link = link;
}

bool DeviceThread::WaitIdle(int timeoutMs)
{
    // A confirmed download waits for its timer before it counts as a job.
    const auto idle = [this] { return m_jobs == 0 && !m_guiState.DownloadPending; };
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
    ++m_jobs;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, visit] { worker->Visit(visit, false, true); },
        Qt::QueuedConnection);
    WaitIdle(60000);
}
