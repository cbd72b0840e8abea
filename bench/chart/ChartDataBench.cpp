// Loading a record into the chart the way the record browser does.
#include "chart/TrendChart.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SetDataSizeAndFill(benchmark::State& state)
{
    constexpr int channels = 8;
    constexpr int points = 32512;
    const int types[channels] = {3, 3, 3, 3, 3, 3, 3, 3};
    TrendChart chart;
    chart.EnableRefresh(false);
    int round = 0;
    for (auto _ : state) {
        // Alternate the size so every round reallocates, as a new record of another length would.
        chart.SetDataSize(channels, points - (round++ & 1), types);
        for (int c = 0; c < channels; ++c) {
            chart.SelectChannel(c);
            for (int i = 0; i < points; ++i) {
                chart.SetValue(i, static_cast<float>(i % 977) * 0.1f);
            }
        }
        for (int i = 0; i < points; ++i) {
            chart.SetXValue(i, 1700000000 + 2 * i);
        }
        benchmark::DoNotOptimize(chart.Model().XValue(points - 1));
    }
    state.SetItemsProcessed(state.iterations() * points * channels);
}
BENCHMARK(BM_SetDataSizeAndFill)->Unit(benchmark::kMillisecond);

} // namespace
