// The record library's speed: indexing a folder of 1000 records of mixed
// models and sizes cold and again unchanged, a search over 10,000 records, and
// the Library view opening on them. SQLite, the default engine.
#include "catalogue/Catalogue.h"
#include "catalogue/widgets/LibraryView.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The records and catalogues of one run, removed when the program ends.
struct ScratchFolder
{
    fs::path path =
        fs::temp_directory_path() / ("quorvel-catalogue-bench-" + std::to_string(::getpid()));
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& BenchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
}

// `count` records; every seventh is of another model, and sizes run from a
// few samples to the model's maximum.
fs::path MakeRecords(const std::string& name, int count, bool mixedSizes)
{
    const fs::path folder = BenchFolder() / name;
    if (fs::exists(folder)) {
        return folder;
    }
    for (int i = 0; i < count; ++i) {
        const int model = 1 + i % 7;
        const int samples = mixedSizes ? 10 + (i * 7919) % (MaxTestRec(model) - 10) : 20;
        RawRecord image(kRecordHeaderSize +
                        static_cast<std::size_t>(samples) * BytesPerSample(model));
        for (std::size_t b = kRecordHeaderSize; b < image.size(); ++b) {
            image[b] = static_cast<std::uint8_t>((b * 7 + static_cast<std::size_t>(i)) % 200);
        }
        RecordHeader h{};
        h.Param.Address = 1;
        const std::string serial = "S" + std::to_string(i % 500);
        std::copy(serial.begin(), serial.end(), h.Param.SerialNo);
        h.Param.TestRec = static_cast<std::uint16_t>(samples);
        h.Param.Interval = 1;
        h.Param.IntervalUnit = 1;
        h.Param.StartTime = 1600000000u + static_cast<std::uint32_t>(i) * 3600u;
        h.Param.AlarmHigh = 600;
        StoreHeader(image, h);
        fs::create_directories(folder / std::to_string(i % 20));
        WriteRecordFile(model, image,
                        folder / std::to_string(i % 20) / ("r" + std::to_string(i) + ".LQRec"));
    }
    return folder;
}

std::unique_ptr<Catalogue> OpenFresh(const fs::path& file)
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(file.string() + suffix);
    }
    std::string error;
    return Catalogue::Open(file.string(), &error);
}

// The 10,000-record catalogue, made once for the search and the view.
const std::string& LargeCatalogue()
{
    static const std::string setting = [] {
        const fs::path file = BenchFolder() / "large.sqlite";
        auto catalogue = OpenFresh(file);
        catalogue->AddFolders({MakeRecords("large", 10000, false)});
        return file.string();
    }();
    return setting;
}

void BM_IndexCold1000(benchmark::State& state)
{
    const fs::path folder = MakeRecords("mixed", 1000, true);
    for (auto _ : state) {
        auto catalogue = OpenFresh(BenchFolder() / "cold.sqlite");
        const IndexReport report = catalogue->AddFolders({folder});
        if (report.read != 1000) {
            state.SkipWithError("not every record was read");
        }
    }
}
BENCHMARK(BM_IndexCold1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// AddFolders of 100 records of mixed sizes, without (0) and with (1) their
// bytes kept: what keeping costs a first indexing.
void BM_AddFolders100(benchmark::State& state)
{
    const fs::path folder = MakeRecords("hundred", 100, true);
    const bool keep = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogue = OpenFresh(BenchFolder() / "hundred.sqlite");
        catalogue->SetKeepsRecordBytes(keep);
        state.ResumeTiming();
        const IndexReport report = catalogue->AddFolders({folder});
        if (report.read != 100) {
            state.SkipWithError("not every record was read");
        }
    }
}
BENCHMARK(BM_AddFolders100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IndexUnchanged1000(benchmark::State& state)
{
    const fs::path folder = MakeRecords("mixed", 1000, true);
    auto catalogue = OpenFresh(BenchFolder() / "warm.sqlite");
    catalogue->AddFolders({folder});
    for (auto _ : state) {
        const IndexReport report = catalogue->Refresh();
        if (report.unchanged != 1000) {
            state.SkipWithError("a file was read again");
        }
    }
}
BENCHMARK(BM_IndexUnchanged1000)->Unit(benchmark::kMillisecond);

void BM_Search10000(benchmark::State& state)
{
    std::string error;
    auto catalogue = Catalogue::Open(LargeCatalogue(), &error);
    CatalogueFilter filter;
    switch (state.range(0)) {
    case 0:
        break; // everything: the view's first read
    case 1:
        filter.text = "s12";
        break;
    default:
        filter.serial = "S123";
        filter.excursionsOnly = true;
        break;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        found = catalogue->List(filter).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["records"] = static_cast<double>(found);
}
BENCHMARK(BM_Search10000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Opening the 10,000-record catalogue, as every verb and every catalogued
// save does: connection, schema check and the damage check.
void BM_Open10000(benchmark::State& state)
{
    const std::string& setting = LargeCatalogue();
    for (auto _ : state) {
        std::string error;
        auto catalogue = Catalogue::Open(setting, &error);
        if (!catalogue) {
            state.SkipWithError(error.c_str());
        }
    }
}
BENCHMARK(BM_Open10000)->Unit(benchmark::kMillisecond);

void BM_LibraryViewOpen10000(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "catalogue_bench";
    static char* argv[] = {name, nullptr};
    const QString setting = QString::fromStdString(LargeCatalogue());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Gone before the program's exit: destroyed among the static objects, its
    // clean-up would reach Qt SQL's connection list after that was gone.
    QApplication app(argc, argv);
    for (auto _ : state) {
        auto view = std::make_unique<LibraryView>(setting);
        view->resize(1100, 600);
        view->show();
        QApplication::processEvents();
        // Closing (waiting for the indexer to notice the cancel) is not opening.
        state.PauseTiming();
        view->CancelIndexing();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LibraryViewOpen10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
