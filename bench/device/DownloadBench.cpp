// Cost of the download against the simulated instrument: our own work per
// page with a zero-latency instrument, and the wall time of the largest run
// with the real clock and 1 ms per report.
#include "device/Clock.h"
#include "device/DeviceController.h"
#include "device/SimulatedHidBackend.h"
#include "device/UnattendedUi.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr int kLargestRun = 32512; // models 3 and 6: 1084 pages of 30 samples

std::filesystem::path BenchFile()
{
    return std::filesystem::temp_directory_path() /
           ("quorvel-bench-" + std::to_string(::getpid()) + ".LQRec");
}

// One page: request (report 4) and reply (report 8) through the link.
void BM_ReadPage(benchmark::State& st)
{
    ManualClock clock;
    SimulatedHidBackend backend(clock);
    backend.SetLatencyMs(0);
    backend.Add("LQ310B").SetRecordedRun(kLargestRun);
    DeviceLink link(backend, clock);
    link.Scan();
    link.Choose(link.DeviceList.at(0));
    std::uint8_t page[60];
    int i = 0;
    for (auto _ : st) {
        if (!link.ReadPage(i, 3, page)) {
            st.SkipWithError("page failed");
            break;
        }
        i = (i + 1) % 1084;
        benchmark::DoNotOptimize(page);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ReadPage);

// The whole worker (stop, record parameters, 1084 pages, save, decode).
template <typename ClockType> void RunDownloads(benchmark::State& st, int latencyMs)
{
    ClockType clock;
    SimulatedHidBackend backend(clock);
    backend.SetLatencyMs(latencyMs);
    SimulatedInstrument& sim = backend.Add("LQ310B");
    DeviceLink link(backend, clock);
    DeviceState state;
    UnattendedUi ui(clock);
    ui.file = BenchFile();
    DeviceController controller(link, state, clock, ui, ui.steps);
    controller.Connect();
    controller.ReadStatus(); // opened before the clock starts
    for (auto _ : st) {
        st.PauseTiming();
        sim.SetRecordedRun(kLargestRun);
        st.ResumeTiming();
        if (controller.OnRecvTestData() != CommandResult::Done) {
            st.SkipWithError("download failed");
            break;
        }
    }
    st.counters["pages"] = 1084;
    std::filesystem::remove(ui.file);
}

void BM_DownloadLargestRunZeroLatency(benchmark::State& st)
{
    RunDownloads<ManualClock>(st, 0);
    // Seconds per page, shown with its SI prefix ("5u" = 5 microseconds).
    st.counters["per_page"] =
        benchmark::Counter(1084.0 * static_cast<double>(st.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DownloadLargestRunZeroLatency)->Unit(benchmark::kMillisecond);

// Floor: 2 reports x 1084 pages x 1 ms = 2.168 s, plus the 1 s pause budget
// (1000 / 1084 = 0 ms per page here), plus 5 %: 3.33 s at most.
void BM_DownloadLargestRunOneMsPerReport(benchmark::State& st)
{
    RunDownloads<SystemClock>(st, 1);
}
BENCHMARK(BM_DownloadLargestRunOneMsPerReport)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
