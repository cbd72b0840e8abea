// The window's side of a download: the largest run (1084 pages) at 2 ms per
// report, fetched on the device thread while the GUI thread runs a 10 ms
// timer. Reports the longest gap between two ticks and the download's wall
// time; the ticks must keep coming (at most 50 ms apart) and the wall time
// must stay within the protocol floor + 1 s + 5 %.
#include "device/UnattendedUi.h"
#include "device/qt/DeviceThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr int kLargestRun = 32512; // 1084 pages of 30 samples
constexpr int kPages = 1084;
constexpr int kLatencyMs = 2;

void BM_DownloadWhileTheGuiTicks(benchmark::State& st)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SystemClock clock; // the steps run on the device thread; this one is never used
    UnattendedUi ui(clock);
    ui.file = std::filesystem::temp_directory_path() /
              ("quorvel-responsive-" + std::to_string(::getpid()) + ".LQRec");
    DeviceState guiState;
    DeviceThread::Setup setup;
    setup.backend.simulate = {"LQ310B"};
    setup.backend.realInstruments = false;
    DeviceThread device(guiState, ui, setup);
    device.RunAndWait([](DeviceController&, HidBackends& b) {
        b.Simulated().SetLatencyMs(kLatencyMs);
        b.Simulated().Instrument(0).SetRecordedRun(kLargestRun);
    });
    device.Post([](DeviceController& c) { c.Connect(); });
    device.WaitIdle(60000);

    double longestGapMs = 0;
    double wallS = 0;
    for (auto _ : st) {
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        ticker.start(10);
        QElapsedTimer wall;
        wall.start();
        device.Post([](DeviceController& c) { c.OnDataDownload(); });
        device.WaitIdle(120000);
        wallS = wall.nsecsElapsed() / 1e9;
        ticker.stop();
    }
    // Two reports a page; the download also stops the run and reads the
    // record block (3 reports) after a fresh status (1).
    const double floorS = (kPages * 2 + 4) * kLatencyMs / 1000.0;
    st.counters["longest_tick_gap_ms"] = longestGapMs;
    st.counters["wall_s"] = wallS;
    st.counters["target_s"] = (floorS + 1.0) * 1.05;
    std::filesystem::remove(ui.file);
}
BENCHMARK(BM_DownloadWhileTheGuiTicks)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
