// The run report of the largest record: model 3, 32512 samples, written to a
// PDF without and with the sample list. Targets: 500 ms and 5 s.
#include "browser/RecordSession.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "report/ReportPdf.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Fonts and the PDF writer need an application; one for the whole program.
void EnsureApplication()
{
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they must be
    // static too.
    static int argc = 1;
    static char name[] = "report_bench";
    static char* argv[] = {name, nullptr};
    // Both benchmarks call this; the check and the static object ensure a single application. The
    // platform is set before that application is constructed.
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// A full model-3 record file whose temperature wanders across its limits.
fs::path LargestRecord(TestRecord& record)
{
    const int model = 3;
    const int n = MaxTestRec(model);
    RawRecord image(kRecordHeaderSize + static_cast<std::size_t>(n) * BytesPerSample(model));
    for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
        // Even bytes take (i/2)*7 % 200, and odd bytes add 2 to that. For example, byte 10 gives
        // 35 and byte 11 gives 37.
        image[i] = static_cast<std::uint8_t>((i / 2) * 7 % 200 + (i % 2 == 1 ? 2 : 0));
    }
    RecordHeader h{};
    h.Magic = RecordMagic(model);
    h.Param.Address = 1;
    h.Param.TestRec = static_cast<std::uint16_t>(n);
    h.Param.TotalRec = h.Param.TestRec;
    h.Param.Interval = 1;
    h.Param.IntervalUnit = 1;
    h.Param.StartTime = 1387620000;
    h.Param.AlarmLow = 450;
    h.Param.AlarmHigh = 620;
    StoreHeader(image, h);
    const fs::path path = fs::temp_directory_path() / "quorvel-bench-report.LQRec";
    WriteRecordFile(model, image, path);
    // The returned record is decoded from the in-memory image, not read back from the written
    // file.
    record = DecodeRecord(image, model);
    return path;
}

// The file, the session and its hash are all prepared before the loop, so only WriteReportPdf is
// timed. Each iteration overwrites the same PDF. TZ is forced to UTC first, so the time texts do
// not depend on the machine's zone.
void BM_Report(benchmark::State& state, bool withSamples)
{
    ::setenv("TZ", "UTC", 1);
    EnsureApplication();
    TestRecord record;
    const fs::path source = LargestRecord(record);
    RecordSession session;
    session.Adopt(record, source.string());
    ReportRequest request;
    request.session = &session;
    request.source.fileName = source.filename().string();
    request.source.sha256 = FileSha256(source);
    request.withSamples = withSamples;
    const fs::path out = fs::temp_directory_path() / "quorvel-bench-report.pdf";
    int pages = 0;
    for (auto _ : state) {
        const PdfWriteResult written = WriteReportPdf(out, request);
        // The page count kept is the one from the last iteration.
        pages = written.report.pages;
        benchmark::DoNotOptimize(pages);
    }
    state.counters["samples"] = record.SampleCount();
    state.counters["pages"] = pages;
    // The PDF's size is read before both files are removed.
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
    fs::remove(out);
    fs::remove(source);
}
// The third argument becomes withSamples: false here, and true on the next line for the sample
// list.
BENCHMARK_CAPTURE(BM_Report, Model3_32512, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Report, Model3_32512_EverySample, true)->Unit(benchmark::kMillisecond);

} // namespace
