// Arbitrary bytes as a record file: read, decode and format its parameters,
// and run the statistics over the whole record and over a range of it.
#include "analysis/RunStats.h"
#include "analysis/StatsJson.h"
#include "model/ParamTexts.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void RunStatistics(const TestRecord& record, const std::uint8_t* data, std::size_t size)
{
    const int n = record.SampleCount();
    // A range taken from the bytes, deliberately allowed to run off either end.
    const int first = size > 0 ? static_cast<int>(data[0]) - 8 : 0;
    const int count = size > 1 ? static_cast<int>(data[1]) * 3 : n;
    for (const SampleRange range : {SampleRange{0, n}, SampleRange{first, count}}) {
        StatsOptions options;
        options.activationEnergyKJ = size > 2 ? static_cast<double>(data[2]) - 20.0 : 83.144;
        const RunStats stats = ComputeRunStats(record, range, options);
        const std::string json = StatsToJson(stats);
        // The JSON never carries a non-number.
        for (const char* bad : {": nan", ": -nan", ": inf", ": -inf"}) {
            if (json.find(bad) != std::string::npos) {
                std::abort();
            }
        }
    }
}

// The input as a regular file that lives only in memory: the reader sees a
// real file by name, and nothing is left on disk however the run ends.
const std::filesystem::path& InputFile(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("quorvel-fuzz-record", 0);
    static const std::filesystem::path path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort(); // the harness itself failed
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& path = InputFile(data, size);
    RawRecord image;
    const int model = ReadRecordFile(image, path);
    if (model != 0) {
        const TestRecord record = DecodeRecord(image, model);
        (void)FormatParams(&record.Header.Param, model);
        RunStatistics(record, data, size);
    }
    // The same bytes straight into the decoder, with every model code.
    for (int m = -1; m <= 8; ++m) {
        const TestRecord record = DecodeRecord(std::span<const std::uint8_t>(data, size), m);
        RunStatistics(record, data, size);
    }
    return 0;
}
