#pragma once

#include "model/DeviceStatus.h"
#include "model/TestParam.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The report layout of the instrument family, for both ends of the wire: the
// host (DeviceLink) and the simulated instrument use only these, so the two
// cannot drift apart. A report is a byte buffer whose byte 0 is the report
// id. Numbers travel big-endian, except the fields a model keeps
// little-endian; Reports.cpp lists every such rule.
//
// Encoders write the id, zero the rest of the span and then set their
// fields; the span must hold at least ReportLength(id) bytes. Decoders read
// a span of at least that length. Every function is pure and may be called
// from any thread.

enum ReportId : std::uint8_t
{
    // host -> instrument (output reports)
    ReportSetTime = 1,
    ReportWriteParams = 2,
    ReportStop = 3,
    ReportRequestPage = 4,
    // instrument -> host (input reports, asked for by id)
    ReportStatus = 5,
    ReportSettingParams = 6,
    ReportRecordParams = 7,
    ReportPage = 8,
};

// Every report carries its id and at most 60 bytes.
inline constexpr std::size_t kReportPayloadBytes = 60;
inline constexpr std::size_t kReportBytes = 1 + kReportPayloadBytes;
// Set time, stop and request page fit, and are read, in their first 8 bytes.
inline constexpr std::size_t kShortReportBytes = 8;
// Host buffer for one report: larger than any report length a descriptor gives.
inline constexpr std::size_t kReportBufferSize = 256;
using ReportBuffer = std::array<std::uint8_t, kReportBufferSize>;

// The 88-byte parameter block travels as a 118-byte stream in two chunks of
// 59 bytes; byte 1 of a parameter report is its chunk number (0 or 1).
inline constexpr std::size_t kParamChunkBytes = 59;
inline constexpr int kParamChunks = 2;
inline constexpr std::size_t kParamStreamBytes = kParamChunkBytes * kParamChunks;
using ParamStream = std::array<std::uint8_t, kParamStreamBytes>;
using ParamChunkBytes = std::span<const std::uint8_t, kParamChunkBytes>;

// A page of the recorded run: 60 bytes of packed samples; all 0xFF means the
// instrument had no page ready yet.
inline constexpr std::size_t kPageDataBytes = kReportPayloadBytes;
using PageBytes = std::span<const std::uint8_t, kPageDataBytes>;

using StatusBytes = std::span<const std::uint8_t, kDeviceStatusSize>;

// Bytes of the report its fields occupy (kReportBytes or kShortReportBytes);
// 0 for an id the family does not use.
std::size_t ReportLength(std::uint8_t id);
bool IsKnownReport(std::uint8_t id);
// "status", "page"... for log lines; "unknown" for other ids.
std::string_view ReportName(std::uint8_t id);
// Models 6 and 7 keep local time and are told the zone bias with the time.
bool CarriesZoneBias(int model);

// ---- host -> instrument ----

// Report 1. tzBiasMinutes (UTC = local + bias) goes out for models 6 and 7
// only; the other models get zeros there.
void EncodeSetTime(std::span<std::uint8_t> report, std::uint32_t utcSeconds, int model,
                   std::int16_t tzBiasMinutes);
struct SetTimeFields
{
    std::uint32_t utcSeconds = 0;
    std::int16_t tzBiasMinutes = 0; // 0 unless carriesBias
    bool carriesBias = false;
};
SetTimeFields DecodeSetTime(std::span<const std::uint8_t> report, int model);

// Report 3: the id alone.
void EncodeStop(std::span<std::uint8_t> report);

// Report 4: the page number (0..65535; higher bits are dropped).
void EncodeRequestPage(std::span<std::uint8_t> report, int page);
int DecodeRequestPage(std::span<const std::uint8_t> report);

// ---- parameter blocks: report 2 out, reports 6 and 7 in ----

// The block in the wire order of report `id`; bytes past the block are zero.
// Report 2 and reports 6/7 differ on purpose (see Reports.cpp).
ParamStream ParamsToWire(const TestParam& block, ReportId id, int model);
// The inverse: the block in host order from a stream received as `id`.
TestParam ParamsFromWire(const ParamStream& stream, ReportId id, int model);
// The `chunk`-th 59 bytes of a stream (chunk 0 or 1).
ParamChunkBytes ChunkOf(const ParamStream& stream, int chunk);
void EncodeParamChunk(std::span<std::uint8_t> report, ReportId id, std::uint8_t chunk,
                      ParamChunkBytes bytes);
struct ParamChunk
{
    std::uint8_t number = 0; // as received: any value, 0 and 1 are valid
    ParamChunkBytes bytes;   // views the report
};
ParamChunk DecodeParamChunk(std::span<const std::uint8_t> report);
// Copies a chunk into its place in the stream; false for a number other
// than 0 or 1.
bool PlaceChunk(ParamStream& stream, const ParamChunk& chunk);

// ---- instrument -> host ----

// Report 5. The status block follows the id, in wire order.
void EncodeStatus(std::span<std::uint8_t> report, const DeviceStatus& hostOrder, int model);
StatusBytes StatusPayload(std::span<const std::uint8_t> report);
DeviceStatus DecodeStatus(StatusBytes wire, int model);

// Report 8. Copies at most 60 sample bytes and fills the rest with 0xFF; an
// empty span makes the blank page.
void EncodePage(std::span<std::uint8_t> report, std::span<const std::uint8_t> samples);
PageBytes PagePayload(std::span<const std::uint8_t> report);
bool IsBlankPage(PageBytes payload);
// The bytes of a page that hold whole samples of the model (54 for 9-byte
// samples, 60 for the others).
std::size_t PageSampleBytes(int model);
