#pragma once

#include "model/DeviceModel.h"
#include "model/TestParam.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Header of a record file and of a record image in memory, host order.
#pragma pack(push, 1)
struct RecordHeader
{
    std::uint32_t Magic;
    std::uint32_t DownloadTime; // seconds since 1970 UTC
    TestParam Param;
};
#pragma pack(pop)
static_assert(sizeof(RecordHeader) == kRecordHeaderSize);

// One decoded sample, indexed by channel bit; channels outside the model's
// mask carry no meaning.
struct TestSample
{
    std::array<float, kSampleChannels> Value{};
};

// A decoded record. Samples holds exactly Header.Param.TestRec samples.
struct TestRecord
{
    RecordHeader Header{};
    int DeviceType = DeviceNone;
    std::vector<TestSample> Samples;

    int SampleCount() const { return static_cast<int>(Samples.size()); }
};

// Decodes the image of a record file (header and packed samples). Never reads
// past raw.size(): a short image yields the whole samples it holds, and the
// header's TestRec is lowered to match.
TestRecord DecodeRecord(std::span<const std::uint8_t> raw, int model);
// Decodes into an existing record, reusing its sample storage.
void DecodeRecord(std::span<const std::uint8_t> raw, int model, TestRecord& out);

float AirDensity(float pressureKPa, float temperatureC, float humidityRH);
std::int64_t SampleTime(const TestParam& param, int index);
std::int64_t IntervalSeconds(const TestParam& param);

// Reads and writes the header at the start of an image.
RecordHeader HeaderOf(std::span<const std::uint8_t> raw);
void StoreHeader(std::span<std::uint8_t> raw, const RecordHeader& header);
