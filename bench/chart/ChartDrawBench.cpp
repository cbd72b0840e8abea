// Drawing the whole chart, and following the mouse, into a 1600 x 900 image.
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

} // namespace
