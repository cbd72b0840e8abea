/*
 * Encodes and decodes each report of the family in a caller's span: fixed byte offsets, big-endian
 * numbers through the Store/Load helpers, parameter and status blocks through the model's
 * byte-order rules, and pages padded with the blank byte. Parameter blocks are converted whole
 * into a 118-byte stream, which is then cut into two 59-byte chunks that the receiver places back
 * by number.
 */
#include "device/Reports.h"

#include "model/DeviceModel.h"
#include "model/ModelTable.h"

#include <algorithm>
#include <cstring>

// Byte order on the wire, by report:
//  1 set time        clock (bytes 1-4) and, for models 6/7, bias (5-6): big-endian
//  4 request page    page number (bytes 1-2): big-endian
//  2, 6, 7 params    TestParam.cpp's ConvertBlock: report 2 uses its ToDevice
//                    rule, reports 6 and 7 its FromDevice rule. Each rule is a
//                    pure byte exchange, so it both encodes and decodes.
//  5 status          DeviceStatus.cpp's StatusFromDevice, also a pure exchange
//  8 page            raw sample bytes; the record decoder unpacks them
namespace {

// Offsets count from byte 0, the report id: the chunk number sits at 1 and its 59 data bytes start
// at 2, so a chunk ends at byte 60.
constexpr std::size_t kChunkNumberAt = 1;
constexpr std::size_t kChunkDataAt = 2;
constexpr std::size_t kSetTimeClockAt = 1;
constexpr std::size_t kSetTimeBiasAt = 5;
constexpr std::size_t kPageNumberAt = 1;
constexpr std::uint8_t kBlankByte = 0xFF;

void StoreBE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

void StoreBE32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}

// The bytes promote to int before the shift, so p[0] << 8 cannot lose bits.
std::uint16_t LoadBE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t LoadBE32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

void Begin(std::span<std::uint8_t> report, std::uint8_t id)
{
    // Every byte of the span is zeroed, not just ReportLength(id), so unused fields go out as
    // zero.
    std::fill(report.begin(), report.end(), std::uint8_t{0});
    report[0] = id;
}

// Host order <-> wire order of the block in place; see the table above.
void ExchangeParamBytes(std::span<std::uint8_t, kTestParamSize> bytes, ReportId id, int model)
{
    if (id == ReportWriteParams) {
        // The host copy gives the conversion a source apart from the bytes it rewrites in place.
        TestParam host{};
        std::memcpy(&host, bytes.data(), kTestParamSize);
        ToDeviceOrder(bytes.data(), &host, model);
    } else {
        FromDeviceOrder(bytes.data(), model);
    }
}

} // namespace

std::size_t ReportLength(std::uint8_t id)
{
    switch (id) {
    case ReportSetTime:
    case ReportStop:
    case ReportRequestPage:
        return kShortReportBytes;
    case ReportWriteParams:
    case ReportStatus:
    case ReportSettingParams:
    case ReportRecordParams:
    case ReportPage:
        return kReportBytes;
    default:
        return 0;
    }
}

bool IsKnownReport(std::uint8_t id)
{
    return ReportLength(id) != 0;
}

std::string_view ReportName(std::uint8_t id)
{
    switch (id) {
    case ReportSetTime:
        return "set time";
    case ReportWriteParams:
        return "write params";
    case ReportStop:
        return "stop";
    case ReportRequestPage:
        return "request page";
    case ReportStatus:
        return "status";
    case ReportSettingParams:
        return "setting params";
    case ReportRecordParams:
        return "record params";
    case ReportPage:
        return "page";
    default:
        return "unknown";
    }
}

// Zone bias support comes from the model table's wallClock flag, not from a fixed list of models.
bool CarriesZoneBias(int model)
{
    return ModelRowOf(model).wallClock;
}

void EncodeSetTime(std::span<std::uint8_t> report, std::uint32_t utcSeconds, int model,
                   std::int16_t tzBiasMinutes)
{
    Begin(report, ReportSetTime);
    StoreBE32(report.data() + kSetTimeClockAt, utcSeconds);
    if (CarriesZoneBias(model)) {
        // The cast keeps two's complement: a bias of -60 goes out as FF C4, and DecodeSetTime's
        // int16 cast turns it back into -60.
        StoreBE16(report.data() + kSetTimeBiasAt, static_cast<std::uint16_t>(tzBiasMinutes));
    }
}

SetTimeFields DecodeSetTime(std::span<const std::uint8_t> report, int model)
{
    SetTimeFields f;
    f.utcSeconds = LoadBE32(report.data() + kSetTimeClockAt);
    f.carriesBias = CarriesZoneBias(model);
    if (f.carriesBias) {
        f.tzBiasMinutes = static_cast<std::int16_t>(LoadBE16(report.data() + kSetTimeBiasAt));
    }
    return f;
}

void EncodeStop(std::span<std::uint8_t> report)
{
    Begin(report, ReportStop);
}

void EncodeRequestPage(std::span<std::uint8_t> report, int page)
{
    Begin(report, ReportRequestPage);
    // The cast drops bits above 16: page 70000 goes out as 4464 (11 70).
    StoreBE16(report.data() + kPageNumberAt, static_cast<std::uint16_t>(page));
}

int DecodeRequestPage(std::span<const std::uint8_t> report)
{
    return LoadBE16(report.data() + kPageNumberAt);
}

ParamStream ParamsToWire(const TestParam& block, ReportId id, int model)
{
    ParamStream stream{};
    // The stream is value-initialised, so the 30 bytes past the 88-byte block stay zero.
    std::memcpy(stream.data(), &block, kTestParamSize);
    ExchangeParamBytes(std::span(stream).first<kTestParamSize>(), id, model);
    return stream;
}

TestParam ParamsFromWire(const ParamStream& stream, ReportId id, int model)
{
    // The exchange works in place, so it runs on a copy to leave the caller's stream untouched.
    ParamStream copy = stream;
    ExchangeParamBytes(std::span(copy).first<kTestParamSize>(), id, model);
    TestParam block{};
    std::memcpy(&block, copy.data(), kTestParamSize);
    return block;
}

ParamChunkBytes ChunkOf(const ParamStream& stream, int chunk)
{
    // Chunk 1 starts at byte 59; any other number reads the first chunk.
    return ParamChunkBytes(stream.data() + (chunk == 1 ? kParamChunkBytes : 0), kParamChunkBytes);
}

void EncodeParamChunk(std::span<std::uint8_t> report, ReportId id, std::uint8_t chunk,
                      ParamChunkBytes bytes)
{
    Begin(report, id);
    report[kChunkNumberAt] = chunk;
    std::copy(bytes.begin(), bytes.end(), report.begin() + kChunkDataAt);
}

ParamChunk DecodeParamChunk(std::span<const std::uint8_t> report)
{
    // The bytes view the report itself, so the report must outlive the chunk.
    return {report[kChunkNumberAt], report.subspan(kChunkDataAt).first<kParamChunkBytes>()};
}

bool PlaceChunk(ParamStream& stream, const ParamChunk& chunk)
{
    // Chunk numbers come from the wire; only 0 and 1 are placed, at offset 0 or 59.
    if (chunk.number >= kParamChunks) {
        return false;
    }
    std::copy(chunk.bytes.begin(), chunk.bytes.end(),
              stream.begin() + chunk.number * kParamChunkBytes);
    return true;
}

void EncodeStatus(std::span<std::uint8_t> report, const DeviceStatus& hostOrder, int model)
{
    Begin(report, ReportStatus);
    // The swap runs on a copy; the caller's status stays in host order.
    DeviceStatus wire = hostOrder;
    StatusToDevice(&wire, model);
    std::memcpy(report.data() + 1, &wire, kDeviceStatusSize);
}

StatusBytes StatusPayload(std::span<const std::uint8_t> report)
{
    return report.subspan(1).first<kDeviceStatusSize>();
}

DeviceStatus DecodeStatus(StatusBytes wire, int model)
{
    DeviceStatus status{};
    std::memcpy(&status, wire.data(), kDeviceStatusSize);
    StatusFromDevice(&status, model);
    return status;
}

void EncodePage(std::span<std::uint8_t> report, std::span<const std::uint8_t> samples)
{
    Begin(report, ReportPage);
    // The span needs at least 61 bytes; the 60 payload bytes are prefilled with 0xFF, so a short
    // sample run leaves the tail blank.
    const auto payload = report.subspan(1, kPageDataBytes);
    std::fill(payload.begin(), payload.end(), kBlankByte);
    std::copy_n(samples.begin(), std::min(samples.size(), kPageDataBytes), payload.begin());
}

PageBytes PagePayload(std::span<const std::uint8_t> report)
{
    return report.subspan(1).first<kPageDataBytes>();
}

bool IsBlankPage(PageBytes payload)
{
    return std::all_of(payload.begin(), payload.end(),
                       [](std::uint8_t v) { return v == kBlankByte; });
}

std::size_t PageSampleBytes(int model)
{
    const std::size_t b = BytesPerSample(model);
    // Rounds 60 down to whole samples: 9-byte samples give 60 / 9 = 6, so 54 bytes.
    return (kPageDataBytes / b) * b;
}
