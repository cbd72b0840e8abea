// Drawing the whole chart, following the mouse, zooming and panning, into a
// 1600 x 900 image.
#include "chart/TrendChart.h"
#include "qtcommon/QtCanvas.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A benchmark run owns its application; it is gone before Qt's statics are.
struct OffscreenApp
{
    int argc = 1;
    char name[17] = "bench_chart_draw";
    char* argv[2] = {name, nullptr};
    bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app{argc, argv};
};

// A window stand-in whose image is a QImage drawn with QPainter.
class ImageHost : public ChartHost
{
public:
    QtCanvas canvas;
    ChartCanvas* BeginDrawing(int width, int height) override
    {
        return canvas.Begin(width, height) ? &canvas : nullptr;
    }
    void EndDrawing() override { canvas.End(); }
    void Invalidate(const ChartRect*) override {}
    bool HasFocus() const override { return false; }
    void ScrollBarChanged(const ChartScrollBar&) override {}
    void InvalidateScrollBar() override {}
};

// 65536 samples of 8 channels, all in view.
void LoadFullChart(TrendChart& chart, bool stacked)
{
    constexpr int channels = 8;
    constexpr int points = 65536;
    const int types[channels] = {3, 3, 3, 3, 3, 3, 3, 3};
    chart.EnableRefresh(false);
    chart.SetDataSize(channels, points, types);
    for (int c = 0; c < channels; ++c) {
        chart.SelectChannel(c);
        for (int i = 0; i < points; ++i) {
            chart.SetValue(i, 150.0f * std::sin(static_cast<float>(i) / (300.0f + 50.0f * c)));
        }
    }
    for (int i = 0; i < points; ++i) {
        chart.SetXValue(i, 2 * i);
    }
    chart.SetStacked(stacked);
    chart.SetXGridStep(8192);
    chart.SetXRange(0, 2 * (points - 1));
    chart.SetXSpan(2 * (points - 1));
    chart.SelectSample(30000);
    chart.OnSize(1600, 900);
    chart.EnableRefresh(true);
}

void BM_DrawChart(benchmark::State& state)
{
    OffscreenApp app;
    ImageHost host;
    TrendChart chart;
    chart.SetHost(&host);
    LoadFullChart(chart, state.range(0) != 0);
    for (auto _ : state) {
        chart.RedrawImage(nullptr);
    }
    benchmark::DoNotOptimize(host.canvas.Image().constBits());
}
BENCHMARK(BM_DrawChart)->Arg(0)->Arg(1)->ArgName("stacked")->Unit(benchmark::kMillisecond);

void BM_TrackCursor(benchmark::State& state)
{
    OffscreenApp app;
    ImageHost host;
    TrendChart chart;
    chart.SetHost(&host);
    LoadFullChart(chart, true);
    const int y = chart.View().Geometry().panes[3].top + 10;
    const int xs[2] = {chart.View().Geometry().plot.left + 400,
                       chart.View().Geometry().plot.left + 1000};
    int k = 0;
    for (auto _ : state) {
        // Every move lands on another sample, so the cross-hair and the read-out are redrawn.
        chart.TrackCursor(xs[k ^= 1], y);
    }
    benchmark::DoNotOptimize(chart.View().Cursor().sample);
}
BENCHMARK(BM_TrackCursor)->Unit(benchmark::kMicrosecond);

// The largest record the Data View shows: 32,512 samples of 8 channels on an
// index axis, the whole run in view.
void LoadLargestRecord(TrendChart& chart)
{
    constexpr int channels = 8;
    constexpr int points = 32512;
    const int types[channels] = {3, 3, 3, 3, 3, 3, 3, 3};
    chart.EnableRefresh(false);
    chart.SetDataSize(channels, points, types);
    for (int c = 0; c < channels; ++c) {
        chart.SelectChannel(c);
        for (int i = 0; i < points; ++i) {
            chart.SetValue(i, 150.0f * std::sin(static_cast<float>(i) / (300.0f + 50.0f * c)));
        }
        chart.SetYRange(c, -200.0f, 200.0f);
    }
    for (int i = 0; i < points; ++i) {
        chart.SetXValue(i, 1387620000 + 60LL * i);
    }
    chart.SetTimeFormat(true, "%m-%d-%y %H:%M:%S");
    chart.SetTimeLabelLines(2);
    chart.SetXRange(0, points - 1);
    chart.SetXSpan(points - 1);
    chart.SetXGridStep(static_cast<float>((points + 4) / 6));
    chart.OnSize(1600, 900);
    chart.EnableRefresh(true);
}

// One notch of the wheel, in and out in turn about the same point: the new
// window and the whole redraw.
void BM_WheelStep(benchmark::State& state)
{
    OffscreenApp app;
    ImageHost host;
    TrendChart chart;
    chart.SetHost(&host);
    LoadLargestRecord(chart);
    const ChartRect plot = chart.View().Geometry().plot;
    const int x = plot.left + plot.Width() / 3;
    const int y = (plot.top + plot.bottom) / 2;
    double notch = 1;
    for (auto _ : state) {
        chart.OnWheel(x, y, notch, ChartNoModifier);
        notch = -notch;
    }
    benchmark::DoNotOptimize(host.canvas.Image().constBits());
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);

// One step of a drag that pans a quarter of the run: forty pixels each way in turn.
void BM_PanStep(benchmark::State& state)
{
    OffscreenApp app;
    ImageHost host;
    TrendChart chart;
    chart.SetHost(&host);
    LoadLargestRecord(chart);
    const ChartRect plot = chart.View().Geometry().plot;
    const int x = plot.left + plot.Width() / 2;
    const int y = (plot.top + plot.bottom) / 2;
    chart.OnWheel(x, y, std::log(4.0) / std::log(ChartZoomStep), ChartNoModifier);
    chart.OnButtonDown(x, y, ChartButton::Left, ChartNoModifier);
    int dx = 40;
    for (auto _ : state) {
        chart.OnMouseMove(x + dx, y);
        dx = dx == 40 ? -40 : 40;
    }
    chart.OnButtonUp(x, y);
    benchmark::DoNotOptimize(host.canvas.Image().constBits());
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);

} // namespace
