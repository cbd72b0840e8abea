// What one refresh of the reading display costs: the panel is drawn anew on
// every status poll, at most once a second per connected instrument.
#include "live/PanelGeometry.h"
#include "live/PanelImage.h"
#include "model/DeviceModel.h"
#include "model/StatusTexts.h"
#include "tests/live/PanelReadings.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// The panel readings of the live tests, with every band's value filled.
StatusTexts Readings()
{
    StatusTexts s = PanelReadings();
    s.DiffPText = "12.5";
    s.NoiseText = "67.4";
    s.FlowText = "0.35";
    return s;
}

void BM_RenderPanel(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const StatusTexts texts = Readings();
    const PanelState panel{type, true, true};
    QImage image(kPanelWidth, PanelHeightFor(type), QImage::Format_ARGB32_Premultiplied);
    RenderPanel(image, texts, panel); // fonts and pictures are made once, at the first draw
    for (auto _ : state) {
        RenderPanel(image, texts, panel);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::string(ModelPrefix(type)));
}
BENCHMARK(BM_RenderPanel)->DenseRange(DeviceLQ310, DeviceLQ6000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
