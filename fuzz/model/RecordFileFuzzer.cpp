// Arbitrary bytes as a record file: read, decode and format its parameters,
// and run the statistics over the whole record and over a range of it.
#include "analysis/RunStats.h"
#include "analysis/StatsJson.h"
#include "model/ParamTexts.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("quorvel-fuzz-" + std::to_string(::getpid()) + ".LQRec");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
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
