// The device logic on its own thread, driven as the window drives it: posted
// commands, answers from the GUI thread, Cancel, and shutting down while a
// question is still open.
#include "device/qt/DeviceThread.h"

#include "model/Texts.h"
#include "tests/device/DeviceFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

namespace {

class CoreApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "device_thread_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

// FakeUi that also notes whether every call reached it on the GUI thread.
class GuiThreadUi : public FakeUi
{
public:
    // The steps run on the device thread: this clock is never read.
    GuiThreadUi() : FakeUi(UnusedClock()) {}
    std::atomic<int> offThread{0};
    void Step(int position, std::string_view text) override
    {
        Check();
        FakeUi::Step(position, text);
    }
    bool ShowMessage(MessageKind kind, std::string_view text) override
    {
        Check();
        return FakeUi::ShowMessage(kind, text);
    }

private:
    static Clock& UnusedClock()
    {
        static ManualClock clock;
        return clock;
    }
    void Check()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ++offThread;
        }
    }
};

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

DeviceThread::Setup OneInstrument(const char* product)
{
    DeviceThread::Setup setup;
    setup.backend.simulate = {product};
    setup.backend.realInstruments = false;
    return setup;
}

TEST(DeviceThreadTest, ExchangesRunOffTheGuiThreadAndCancelSavesNothing)
{
    DeviceState guiState;
    GuiThreadUi ui;
    ui.selection = 0;
    ui.savePath = std::filesystem::temp_directory_path() / "quorvel-thread-never.LQRec";
    DeviceThread device(guiState, ui, OneInstrument("LQ310B"));

    std::atomic<bool> exchangedOnGui{false};
    std::atomic<int> pages{0};
    device.RunAndWait([&](DeviceController&, HidBackends& b) {
        SimulatedInstrument& sim = b.Simulated().Instrument(0);
        sim.SetRecordedRun(4000);
        sim.OnInputReport = [&](std::uint8_t id, std::span<std::uint8_t>) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                exchangedOnGui = true;
            }
            pages += id == ReportPage ? 1 : 0;
        };
    });

    device.Post([](DeviceController& c) { c.OnConnect(); });
    ASSERT_TRUE(device.WaitIdle(20000));
    EXPECT_TRUE(device.Link().connected);
    EXPECT_TRUE(guiState.StatusValid) << "the GUI's copy follows the device side";

    device.Post([](DeviceController& c) { c.OnDataDownload(); });
    ASSERT_TRUE(WaitFor([&] { return ui.stepTexts.size() >= 5; }));
    device.RequestCancel();
    ASSERT_TRUE(device.WaitIdle(20000));

    EXPECT_TRUE(ui.SawMessage(Text(TextId::DeviceDownloadCancelled)));
    EXPECT_LT(pages.load(), 4000 / 20) << "the transfer ended early";
    EXPECT_EQ(ui.Count("save-dialog"), 0);
    EXPECT_FALSE(std::filesystem::exists(*ui.savePath));
    EXPECT_FALSE(exchangedOnGui.load());
    EXPECT_EQ(ui.offThread.load(), 0);
    EXPECT_TRUE(guiState.PollingAllowed);
}

// Closing the window while the device side waits for an answer must neither
// hang nor act on a question nobody saw: the answer is Cancel.
TEST(DeviceThreadTest, ShuttingDownWhileAQuestionIsOpenAnswersCancel)
{
    DeviceState guiState;
    GuiThreadUi ui;
    ui.selection = 0;
    std::atomic<int> pageRequests{0};
    {
        DeviceThread device(guiState, ui, OneInstrument("LQ310"));
        device.RunAndWait([&](DeviceController&, HidBackends& b) {
            b.Simulated().Instrument(0).OnOutputReport = [&](std::uint8_t id,
                                                             std::span<const std::uint8_t>) {
                pageRequests += id == ReportRequestPage ? 1 : 0;
            };
        });
        device.Post([](DeviceController& c) { c.OnConnect(); });
        ASSERT_TRUE(device.WaitIdle(20000));
        ui.Clear();
        // The confirmation is asked, but the GUI never gets to answer it.
        device.Post([](DeviceController& c) { c.OnDataDownload(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(pageRequests.load(), 0);
}

} // namespace
