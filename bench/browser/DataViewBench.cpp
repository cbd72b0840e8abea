// The "Data View" page: opening the largest record file until list and chart
// are painted, a page of list scrolling, and one cursor move over the chart.
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "device/SimulatedInstrument.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

struct OffscreenApp
{
    int argc = 1;
    char name[20] = "bench_browser_view";
    char* argv[2] = {name, nullptr};
    bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app{argc, argv};
};

// A full record file of model 3 (32512 samples), written once.
fs::path LargestRecordFile()
{
    constexpr int model = DeviceLQ310B;
    const int count = MaxTestRec(model);
    RecordHeader header{};
    header.Param.Address = 1;
    header.Param.Interval = 1;
    header.Param.IntervalUnit = 1;
    header.Param.StartTime = 1387620000;
    header.Param.AlarmLow = 550;
    header.Param.AlarmHigh = 680;
    header.Param.TestRec = static_cast<std::uint16_t>(count);
    header.Param.TotalRec = header.Param.TestRec;
    RawRecord image(kRecordHeaderSize);
    std::memcpy(image.data(), &header, sizeof header);
    const std::vector<std::uint8_t> samples = MakeSampleRun(model, count);
    image.insert(image.end(), samples.begin(), samples.end());
    const fs::path path = fs::temp_directory_path() / "quorvel-bench-largest.LQRec";
    WriteRecordFile(model, image, path);
    return path;
}

// The largest record as the window holds it once opened.
TestRecord LargestRecord()
{
    const fs::path path = LargestRecordFile();
    RawRecord raw;
    const int model = ReadRecordFile(raw, path);
    fs::remove(path);
    return DecodeRecord(raw, model);
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Counts the paint events a widget gets, to show the runs really paint.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

void ShowPage(CDataView& view)
{
    view.resize(1280, 800);
    view.show();
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
    }
}

void PaintListAndChart(CDataView& view)
{
    view.DataList()->viewport()->repaint();
    view.Chart()->repaint();
}

// What the window's open-record does, then the page, until both are painted.
void BM_OpenLargestRecord(benchmark::State& state)
{
    OffscreenApp app;
    const fs::path path = LargestRecordFile();
    CDataView view;
    ShowPage(view);
    PaintCounter listPaints;
    PaintCounter chartPaints;
    view.DataList()->viewport()->installEventFilter(&listPaints);
    view.Chart()->installEventFilter(&chartPaints);
    // The window keeps the record while the page shows it; the next open
    // replaces it only after the page moved on, as the window does.
    auto shown = std::make_unique<TestRecord>();
    for (auto _ : state) {
        RawRecord raw;
        const int model = ReadRecordFile(raw, path);
        auto record = std::make_unique<TestRecord>();
        DecodeRecord(raw, model, *record);
        view.LoadRecord(*record);
        PaintListAndChart(view);
        shown = std::move(record);
    }
    state.counters["samples"] = view.Browser().ShownRecords();
    state.counters["list_paints"] = listPaints.paints;
    state.counters["chart_paints"] = chartPaints.paints;
    state.counters["rss_MiB"] = static_cast<double>(ResidentKiB()) / 1024.0;
    fs::remove(path);
}
BENCHMARK(BM_OpenLargestRecord)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

// One page down the list and its repaint: a frame of scrolling top to bottom.
void BM_ListPageScroll(benchmark::State& state)
{
    OffscreenApp app;
    const TestRecord record = LargestRecord();
    CDataView view;
    ShowPage(view);
    view.LoadRecord(record);
    PaintCounter paints;
    view.DataList()->viewport()->installEventFilter(&paints);
    QScrollBar* bar = view.DataList()->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = value + bar->pageStep() > bar->maximum() ? 0 : value + bar->pageStep();
        bar->setValue(value);
        view.DataList()->viewport()->repaint();
    }
    state.counters["page_rows"] = bar->pageStep();
    state.counters["paints"] = paints.paints;
}
BENCHMARK(BM_ListPageScroll)->Unit(benchmark::kMillisecond);

// The cursor moving over the chart of the largest record by a few pixels.
void BM_ChartCursorMove(benchmark::State& state)
{
    OffscreenApp app;
    const TestRecord record = LargestRecord();
    CDataView view;
    ShowPage(view);
    view.LoadRecord(record);
    CTrendWave* chart = view.Chart();
    chart->repaint();
    const ChartRect& plot = chart->Chart().View().Geometry().plot;
    int x = plot.left + 1;
    const int y = (plot.top + plot.bottom) / 2;
    for (auto _ : state) {
        x = x + 3 >= plot.right ? plot.left + 1 : x + 3;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), chart->mapToGlobal(QPointF(x, y)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        chart->repaint();
    }
    state.counters["cursor_sample"] = chart->Chart().View().Cursor().sample;
}
BENCHMARK(BM_ChartCursorMove)->Unit(benchmark::kMillisecond);

} // namespace
