/*
 * Benchmarks the record browser on full records: exporting every row as text, workbook or CSV,
 * reading one cell through the list model, refilling the records and their chart feed, and
 * applying that feed to a trend chart. Each benchmark builds its record with FullBenchRecord,
 * loads it into a RecordBrowser outside the timed loop and times only one step inside it. TZ is
 * fixed where times are formatted, so results do not depend on the machine's zone.
 */
#include "browser/ChartFeed.h"
#include "browser/Export.h"
#include "browser/RecordBrowser.h"
#include "browser/qt/RecordListModel.h"
#include "chart/TrendChart.h"
#include "model/DeviceModel.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// A full record of a model: samples vary so no formatting takes a short cut.
TestRecord FullBenchRecord(int model)
{
    TestRecord r;
    r.DeviceType = model;
    r.Header.Param.Interval = 1;
    r.Header.Param.IntervalUnit = 1;
    r.Header.Param.StartTime = 1387620000;
    r.Header.Param.UnitFlags = 0x10;
    // The model's largest sample count; TestRec is set to it only after every sample is filled.
    const int n = MaxTestRec(model);
    r.Samples.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& v = r.Samples[static_cast<std::size_t>(i)].Value;
        // The varying channels cycle with different periods (157, 1000, 300 and 900), so
        // neighbouring rows differ and no formatting repeats.
        v = {20.0f + static_cast<float>(i % 157) / 10.0f,
             static_cast<float>(i % 1000) / 10.0f,
             1000.0f + static_cast<float>(i % 300) / 10.0f,
             1.25f,
             55.5f,
             3.5f,
             400.0f + static_cast<float>(i % 900)};
    }
    r.Header.Param.TestRec = static_cast<std::uint16_t>(n);
    return r;
}

namespace {

TestRecord FullRecord(int model)
{
    return FullBenchRecord(model);
}

void BM_ExportFull(benchmark::State& state, int model, const char* extension)
{
    ::setenv("TZ", "UTC", 1);
    const TestRecord record = FullRecord(model);
    RecordBrowser browser;
    browser.LoadRecord(&record);
    // One temp file per extension, rewritten each iteration and removed after the run.
    const fs::path path =
        fs::temp_directory_path() / (std::string("quorvel-bench-export") + extension);
    for (auto _ : state) {
        // ExportKindOf picks the format from the path's extension.
        const bool ok =
            ExportLists(path, ExportKindOf(path.string()), browser.Data(), browser.Params());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["rows"] = browser.ShownRecords();
    fs::remove(path);
}
BENCHMARK_CAPTURE(BM_ExportFull, TextModel3_32512, 3, ".txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportFull, TextModel5_14224, 5, ".txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportFull, WorkbookModel3_32512, 3, ".xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportFull, WorkbookModel5_14224, 5, ".xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportFull, CsvModel3_32512, 3, ".csv")->Unit(benchmark::kMillisecond);

void BM_ModelDataOneCell(benchmark::State& state)
{
    ::setenv("TZ", "Europe/Berlin", 1);
    const TestRecord record = FullRecord(1);
    RecordBrowser browser;
    browser.LoadRecord(&record);
    RecordListModel model;
    model.SetTable(browser.Data());
    // The benchmark argument picks the column.
    const int column = static_cast<int>(state.range(0));
    int row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.data(model.index(row, column)));
        // Steps 97 rows and wraps at rowCount, so successive reads hit different rows.
        row = (row + 97) % model.rowCount();
    }
}
// Record number, time, temperature, dew point.
BENCHMARK(BM_ModelDataOneCell)->Arg(0)->Arg(1)->Arg(2)->Arg(4);

void BM_FillRecordsFull(benchmark::State& state)
{
    const TestRecord record = FullRecord(static_cast<int>(state.range(0)));
    RecordBrowser browser;
    browser.LoadRecord(&record);
    for (auto _ : state) {
        // Both ends open: the whole record is refilled each time.
        browser.FillRecords(kOpenEnd, kOpenEnd);
        benchmark::DoNotOptimize(browser.Feed().ranges);
    }
    state.counters["samples"] = browser.ShownRecords();
}
BENCHMARK(BM_FillRecordsFull)->Arg(3)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ApplyFeedToChart(benchmark::State& state)
{
    const TestRecord record = FullRecord(3);
    RecordBrowser browser;
    browser.LoadRecord(&record);
    TrendChart chart;
    SetUpChart(chart, browser.Texts(), 0);
    for (auto _ : state) {
        ApplyTrendFeed(chart, browser.Feed(), browser.Channels(), {true}, 10);
    }
}
BENCHMARK(BM_ApplyFeedToChart)->Unit(benchmark::kMillisecond);

} // namespace
