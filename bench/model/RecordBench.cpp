// Decoding the largest record of each model, and reading plus decoding the
// largest file there is (a full model-5 record).
#include "model/ByteOrder.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

// Builds a full-length record: a header, then MaxTestRec(model) samples of BytesPerSample bytes
// each. The body comes from a generator with a fixed seed, so every run decodes the same bytes.
RawRecord FullImage(int model)
{
    const std::size_t n = static_cast<std::size_t>(MaxTestRec(model));
    RawRecord image(kRecordHeaderSize + n * BytesPerSample(model));
    std::mt19937 gen(42);
    for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(gen());
    }
    RecordHeader h{};
    h.Magic = RecordMagic(model);
    h.Param.TestRec = static_cast<std::uint16_t>(n);
    SetFlowParams(&h.Param, 0.5f, 1.25f, -0.75f);
    // The fill loop skipped the first kRecordHeaderSize bytes, and the header is written into them
    // here.
    StoreHeader(image, h);
    return image;
}

void BM_DecodeLargestRecord(benchmark::State& state)
{
    const int model = static_cast<int>(state.range(0));
    // The image is built before the loop and the record is reused, so only DecodeRecord is timed.
    const RawRecord image = FullImage(model);
    TestRecord record;
    for (auto _ : state) {
        DecodeRecord(image, model, record);
        benchmark::DoNotOptimize(record.Samples.data());
    }
    state.SetLabel(std::to_string(record.SampleCount()) + " samples");
}
// Runs every model number from 1 to 7 inclusive.
BENCHMARK(BM_DecodeLargestRecord)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

void BM_ReadAndDecodeModel5File(benchmark::State& state)
{
    RawRecord image = FullImage(DeviceLQ4720);
    // The process id in the name keeps concurrent runs from writing the same file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quorvel-bench-" + std::to_string(::getpid()) + ".LQRec");
    if (!WriteRecordFile(DeviceLQ4720, image, path)) {
        state.SkipWithError("cannot write the record file");
        return;
    }
    RawRecord read;
    TestRecord record;
    for (auto _ : state) {
        // ReadRecordFile returns the model that DecodeRecord takes, so each iteration times the
        // file read as well as the decode.
        const int model = ReadRecordFile(read, path);
        DecodeRecord(read, model, record);
        benchmark::DoNotOptimize(record.Samples.data());
    }
    state.SetLabel(std::to_string(std::filesystem::file_size(path)) + " bytes");
    // The file is removed only after its size has been read for the label.
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadAndDecodeModel5File)->Unit(benchmark::kMicrosecond);

} // namespace
