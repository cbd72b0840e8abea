// The Statistics panel's update after a change of range: the statistics and
// list marks of the new range, the table refilled and painted. Target: 20 ms.
#include "browser/RecordSession.h"
#include "dataview/DataViewStatsPanel.h"
#include "device/SimulatedInstrument.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// A full run of the model: LQ310B has the most samples (32512), LQ4720 the most
// columns (seven). The temperature high limit cuts through the simulated
// values, so the list marks have cells to find.
TestRecord FullRecord(int model)
{
    const int count = MaxTestRec(model);
    RecordHeader header{};
    header.Magic = RecordMagic(model);
    header.Param.Address = 1;
    header.Param.Interval = 1;
    header.Param.IntervalUnit = 1;
    header.Param.StartTime = 1387620000;
    header.Param.AlarmLow = 550;
    header.Param.AlarmHigh = 640;
    header.Param.HumiAlarmLow = 300;
    header.Param.HumiAlarmHigh = 700;
    header.Param.TestRec = static_cast<std::uint16_t>(count);
    header.Param.TotalRec = header.Param.TestRec;
    RawRecord image(kRecordHeaderSize);
    std::memcpy(image.data(), &header, sizeof header);
    const std::vector<std::uint8_t> samples = MakeSampleRun(model, count);
    image.insert(image.end(), samples.begin(), samples.end());
    return DecodeRecord(image, model);
}

void BM_StatsPanelRangeChange(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench_stats_panel";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    RecordSession session;
    session.Adopt(FullRecord(static_cast<int>(state.range(0))), {});
    const TestRecord& record = *session.Record();
    const std::int64_t first = SampleTime(record.Header.Param, 0);
    const std::int64_t last = SampleTime(record.Header.Param, record.SampleCount() - 1);
    DataViewStatsPanel panel;
    panel.resize(900, 220);
    panel.show();
    QApplication::processEvents();
    std::array<bool, kDisplayChannels> boxes{};
    boxes.fill(true);
    panel.SetChannelBoxes(session.Browser().Channels(), boxes);

    bool whole = false;
    for (auto _ : state) {
        // Alternate the whole run and its second half, as two Browse clicks would.
        state.PauseTiming();
        session.FillRecords(whole ? -1 : (first + last) / 2, -1);
        whole = !whole;
        state.ResumeTiming();
        // The figures and marks of the new range are computed on first use.
        panel.SetStats(session.Stats());
        benchmark::DoNotOptimize(session.Marks());
        panel.Table()->viewport()->repaint();
    }
    state.counters["samples"] = record.SampleCount();
    state.counters["rows"] = panel.Table()->rowCount();
    state.counters["marked_cells"] = session.Marks()->MarkedCells();
}
BENCHMARK(BM_StatsPanelRangeChange)
    ->Arg(DeviceLQ310B)
    ->Arg(DeviceLQ4720)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(3);

} // namespace
