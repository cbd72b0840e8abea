// The web viewer's speed: the Library page over 10,000 records, the chart
// block of the largest records, and the whole server answering the run
// page's data from several clients at once (requests per second, with the
// process's peak memory beside it). SQLite, the default engine.
#include "catalogue/Catalogue.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "web/WebServer.h"
#include "web/WebSite.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// QUORVEL_WEB_BENCH_DIR keeps the library for whole-process runs of
// `quorvel-cli serve` against it; otherwise it goes when the program ends.
struct ScratchFolder
{
    const char* kept = std::getenv("QUORVEL_WEB_BENCH_DIR");
    fs::path path =
        kept != nullptr && *kept != '\0'
            ? fs::path(kept)
            : fs::temp_directory_path() / ("quorvel-web-bench-" + std::to_string(::getpid()));
    ~ScratchFolder()
    {
        std::error_code ec;
        if (kept == nullptr || *kept == '\0') {
            fs::remove_all(path, ec);
        }
    }
};

const fs::path& BenchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
}

void WriteRecord(const fs::path& path, int model, int samples, int seed)
{
    RawRecord image(kRecordHeaderSize + static_cast<std::size_t>(samples) * BytesPerSample(model));
    for (std::size_t b = kRecordHeaderSize; b < image.size(); ++b) {
        image[b] = static_cast<std::uint8_t>((b * 7 + static_cast<std::size_t>(seed)) % 200);
    }
    RecordHeader h{};
    h.Param.Address = 1;
    const std::string serial = "S" + std::to_string(seed % 500);
    std::copy(serial.begin(), serial.end(), h.Param.SerialNo);
    h.Param.TestRec = static_cast<std::uint16_t>(samples);
    h.Param.Interval = 1;
    h.Param.IntervalUnit = 1;
    h.Param.StartTime = 1600000000u + static_cast<std::uint32_t>(seed) * 3600u;
    h.Param.AlarmHigh = 600;
    StoreHeader(image, h);
    fs::create_directories(path.parent_path());
    WriteRecordFile(model, image, path);
}

// 10,000 small records of every model, and the two largest there are: the
// longest run (32,512 samples, one channel) and the most channels at the
// model's maximum (14,224 samples of 8 display channels).
struct Library
{
    std::string setting;
    std::string longest;
    std::string widest;
};

const Library& TheLibrary()
{
    static const Library library = [] {
        Library l;
        const fs::path records = BenchFolder() / "records";
        for (int i = 0; i < 10000 && !fs::exists(records / "widest.LQRec"); ++i) {
            WriteRecord(records / std::to_string(i % 20) / ("r" + std::to_string(i) + ".LQRec"),
                        1 + i % 7, 20, i);
        }
        WriteRecord(records / "longest.LQRec", DeviceLQ535, MaxTestRec(DeviceLQ535), 20001);
        WriteRecord(records / "widest.LQRec", DeviceLQ4720, MaxTestRec(DeviceLQ4720), 20002);
        l.setting = (BenchFolder() / "library.sqlite").string();
        std::string error;
        auto catalogue = Catalogue::Open(l.setting, &error);
        catalogue->AddFolders({records});
        for (const CatalogueEntry& e : catalogue->List()) {
            if (e.paths.front().path.ends_with("longest.LQRec")) {
                l.longest = e.record.sha256;
            } else if (e.paths.front().path.ends_with("widest.LQRec")) {
                l.widest = e.record.sha256;
            }
        }
        return l;
    }();
    return library;
}

WebSite& Site()
{
    static WebSite site([] {
        WebSiteOptions options;
        options.catalogue = TheLibrary().setting;
        return options;
    }());
    return site;
}

double PeakMemoryMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LibraryPage10000(benchmark::State& state)
{
    const char* queries[] = {"", "sort=file&dir=asc&page=120", "q=s42&exc=0"};
    WebRequest request;
    request.path = "/library";
    request.query = queries[state.range(0)];
    for (auto _ : state) {
        const WebResponse response = Site().Handle(request);
        if (response.status != 200) {
            state.SkipWithError("the page failed");
        }
        benchmark::DoNotOptimize(response.body.data());
    }
}
BENCHMARK(BM_LibraryPage10000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RunPage(benchmark::State& state)
{
    WebRequest request;
    request.path = "/run/" + (state.range(0) == 0 ? TheLibrary().longest : TheLibrary().widest) +
                   (state.range(1) == 0 ? "" : "/data");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const WebResponse response = Site().Handle(request);
        if (response.status != 200) {
            state.SkipWithError("the page failed");
        }
        bytes = response.body.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// (record: 0 longest, 1 widest) x (0 the page, 1 its chart block)
BENCHMARK(BM_RunPage)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The whole server on loopback, four workers, answering the chart block of
// the widest record to as many clients as the benchmark's threads.
void BM_ServerChartData(benchmark::State& state)
{
    static WebServer* server = [] {
        WebServerOptions options;
        options.address = {"127.0.0.1", 0};
        options.threads = 4;
        auto* s = new WebServer(Site(), options);
        std::string error;
        s->Bind(&error);
        std::thread([s] { s->Run(); }).detach();
        return s;
    }();
    httplib::Client client("127.0.0.1", server->Port());
    client.set_keep_alive(true);
    const std::string path = "/run/" + TheLibrary().widest + "/data";
    for (auto _ : state) {
        const httplib::Result r = client.Get(path);
        if (!r || r->status != 200) {
            state.SkipWithError("the server failed");
            break;
        }
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = PeakMemoryMiB();
}
BENCHMARK(BM_ServerChartData)->Threads(1)->Threads(4)->Threads(16)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TheLibrary();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
