// The study over 50 loggers of 32,512 samples each (the longest LQ310B run),
// beside a yardstick: the run statistics of the same 50 records, which read
// the same cells.
#include "analysis/RunStats.h"
#include "study/Study.h"
#include "study/StudyFiles.h"
#include "tests/study/StudyRecords.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Shared by every benchmark in this file.
constexpr int kLoggers = 50;
constexpr int kSamples = 32512;

// The records' folder, removed when the program ends.
struct BenchFolder
{
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("quorvel-study-bench-" + std::to_string(::getpid()));
    BenchFolder() { std::filesystem::create_directories(path); }
    // The folder is a function static, so its files are deleted at program exit.
    ~BenchFolder() { std::filesystem::remove_all(path); }
    // Not copyable, so only one object removes the folder.
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
};

// The files once per process, in a folder of their own.
const std::vector<StudyFile>& Files()
{
    // The lambda runs once per process, on the first call to Files().
    static const std::vector<StudyFile> files = [] {
        static const BenchFolder folder;
        const std::filesystem::path& dir = folder.path;
        std::vector<StudyFile> out;
        for (int i = 0; i < kLoggers; ++i) {
            const auto path = dir / ("logger" + std::to_string(i) + ".LQRec");
            // Start offsets repeat every five loggers in 20-second steps; for example, logger 7 is
            // offset 40. The level shift is (i % 9) * 0.3; for example, logger 12 gets 0.9. The
            // last flag is set for loggers 3, 13, 23, 33 and 43.
            WriteTemperatureRecord(path, 1387620000 + static_cast<std::uint32_t>(i % 5) * 20, 60,
                                   ChamberRun(kSamples, (i % 9) * 0.3, static_cast<unsigned>(i)),
                                   i % 10 == 3);
            out.push_back({path.string(), {}});
        }
        return out;
    }();
    return files;
}

const std::vector<StudyRecord>& Records()
{
    // Read once and kept, so the study and yardstick benchmarks time computation only, not file
    // reading.
    static const std::vector<StudyRecord> records = ReadStudyFiles(Files()).records;
    return records;
}

void BM_Study50(benchmark::State& state)
{
    StudyOptions options;
    // The band passed to ComputeStudy in BM_Study50, from 2 to 8.
    options.low = 2;
    options.high = 8;
    for (auto _ : state) {
        StudyOutcome outcome = ComputeStudy(Records(), options);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_Study50)->Unit(benchmark::kMillisecond);

void BM_StudyEnvelope50(benchmark::State& state)
{
    // The study is computed once with default options before the loop, so only ComputeEnvelope is
    // timed.
    const Study study = *ComputeStudy(Records(), {}).study;
    for (auto _ : state) {
        StudyEnvelope e = ComputeEnvelope(study, false);
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_StudyEnvelope50)->Unit(benchmark::kMillisecond);

void BM_ReadStudyFiles50(benchmark::State& state)
{
    // Unlike the others, this benchmark reads and parses all 50 files on every iteration.
    for (auto _ : state) {
        StudyFiles read = ReadStudyFiles(Files());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadStudyFiles50)->Unit(benchmark::kMillisecond);

void BM_YardstickRunStats50(benchmark::State& state)
{
    for (auto _ : state) {
        for (const StudyRecord& r : Records()) {
            // The range from 0 to SampleCount covers each whole record, the same cells the study
            // reads.
            RunStats s = ComputeRunStats(r.record, {0, r.record.SampleCount()});
            benchmark::DoNotOptimize(s);
        }
    }
}
BENCHMARK(BM_YardstickRunStats50)->Unit(benchmark::kMillisecond);

} // namespace
