// The Study window over 50 loggers of 32,512 samples: opening the files into
// a shown window, and one redraw of the overlay and of the envelope, beside
// a yardstick: a window showing an empty chart.
#include "study/widgets/StudyChartWidget.h"
#include "study/widgets/StudyView.h"
#include "tests/study/StudyRecords.h"

#include <QApplication>
#include <QCheckBox>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr int kLoggers = 50;
constexpr int kSamples = 32512;

// The records' folder, removed when the program ends.
struct BenchFolder
{
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("quorvel-study-view-bench-" + std::to_string(::getpid()));
    BenchFolder() { std::filesystem::create_directories(path); }
    ~BenchFolder() { std::filesystem::remove_all(path); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
};

const QStringList& Paths()
{
    static const QStringList paths = [] {
        static const BenchFolder folder;
        const std::filesystem::path& dir = folder.path;
        QStringList out;
        for (int i = 0; i < kLoggers; ++i) {
            const auto path = dir / ("logger" + std::to_string(i) + ".LQRec");
            WriteTemperatureRecord(path, 1387620000 + static_cast<std::uint32_t>(i % 5) * 20, 60,
                                   ChamberRun(kSamples, (i % 9) * 0.3, static_cast<unsigned>(i)));
            out << QString::fromStdString(path.string());
        }
        return out;
    }();
    return paths;
}

void BM_OpenStudyWindow50(benchmark::State& state)
{
    const QStringList& paths = Paths(); // written before the clock runs
    for (auto _ : state) {
        StudyView view(PositionStore{});
        view.resize(1400, 900);
        view.Open(paths);
        view.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_OpenStudyWindow50)->Unit(benchmark::kMillisecond);

void BM_RedrawChart50(benchmark::State& state)
{
    StudyView view(PositionStore{});
    view.resize(1400, 900);
    view.Open(Paths());
    view.show();
    view.EnvelopeBox()->setChecked(state.range(0) == 1);
    QApplication::processEvents();
    StudyChartWidget* chart = view.Chart();
    for (auto _ : state) {
        benchmark::DoNotOptimize(chart->grab());
    }
}
BENCHMARK(BM_RedrawChart50)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_YardstickEmptyChart(benchmark::State& state)
{
    StudyChartWidget chart;
    chart.resize(1400, 500);
    chart.show();
    QApplication::processEvents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(chart.grab());
    }
}
BENCHMARK(BM_YardstickEmptyChart)->Unit(benchmark::kMillisecond);

} // namespace

// The application lives on main's stack: a static one would outlive Qt's
// own globals and crash at exit.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
