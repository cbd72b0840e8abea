// All statistics of the largest records, every channel: what the Statistics
// panel and `quorvel-cli stats` compute after a change of range.
#include "analysis/RunStats.h"
#include "analysis/StatsJson.h"
#include "model/DeviceModel.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// A full record of a model whose values vary, so that cells, limits and the
// MKT all have work to do.
TestRecord FullRecord(int model)
{
    TestRecord r;
    r.DeviceType = model;
    r.Header.Param.Interval = 1;
    r.Header.Param.IntervalUnit = 1;
    r.Header.Param.StartTime = 1387620000;
    r.Header.Param.AlarmLow = 420;  // 2 ℃
    r.Header.Param.AlarmHigh = 480; // 8 ℃
    r.Header.Param.HumiAlarmLow = 300;
    r.Header.Param.HumiAlarmHigh = 600;
    const int n = MaxTestRec(model);
    r.Samples.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        r.Samples[static_cast<std::size_t>(i)].Value = {
            static_cast<float>(i % 157) / 10.0f,
            1.0f + static_cast<float>(i % 990) / 10.0f,
            1000.0f + static_cast<float>(i % 300) / 10.0f,
            1.25f,
            30.0f + static_cast<float>(i % 700) / 10.0f,
            3.5f,
            400.0f + static_cast<float>(i % 900)};
    }
    r.Header.Param.TestRec = static_cast<std::uint16_t>(n);
    return r;
}

void BM_RunStats(benchmark::State& state, int model)
{
    const TestRecord record = FullRecord(model);
    for (auto _ : state) {
        const RunStats stats = ComputeRunStats(record, {0, record.SampleCount()});
        benchmark::DoNotOptimize(stats.channels.data());
    }
    state.counters["samples"] = record.SampleCount();
    state.counters["channels"] =
        static_cast<double>(ComputeRunStats(record, {0, 1}).channels.size());
}
// Models 3 and 6 hold the most samples (32512, one channel each); model 5
// has the most channels (8) and model 7 every kind of limit.
BENCHMARK_CAPTURE(BM_RunStats, Model3_32512, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunStats, Model6_32512, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunStats, Model5_14224, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunStats, Model7_12700, 7)->Unit(benchmark::kMillisecond);

void BM_StatsJson(benchmark::State& state)
{
    ::setenv("TZ", "Europe/Berlin", 1);
    const TestRecord record = FullRecord(7);
    const RunStats stats = ComputeRunStats(record, {0, record.SampleCount()});
    for (auto _ : state) {
        benchmark::DoNotOptimize(StatsToJson(stats));
    }
}
BENCHMARK(BM_StatsJson)->Unit(benchmark::kMicrosecond);

} // namespace
