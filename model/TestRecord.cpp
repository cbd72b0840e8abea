/*
 * Turns a record image into a TestRecord: the header is copied byte for byte, then the packed
 * samples after it are decoded one by one by the layout that the model's row names. The header
 * must be read first, because its sample count is clamped against the image and, for airflow
 * models, its parameters give the flow coefficients. Airflow samples also derive a flow from air
 * density, and the time helpers place sample i at the start time plus i intervals.
 */
#include "model/TestRecord.h"

#include "model/ByteOrder.h"
#include "model/ModelTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Three bytes hold two 12-bit values: bytes 0 and 1 give the low 8 bits of temperature and
// humidity, and the low and high nibbles of byte 2 give their top 4 bits; e.g. 34 78 2A (hex)
// gives tRaw 0xA34 = 2612 and hRaw 0x278 = 632.
void DecodeTempHumi(const std::uint8_t* p, TestSample& s)
{
    const unsigned tRaw = ((p[2] & 0x0Fu) << 8) | p[0];
    const unsigned hRaw = ((p[2] >> 4u) << 8) | p[1];
    s.Value[ChannelTemp] = TemperatureFromRaw(tRaw);
    s.Value[ChannelHumi] = TenthsFromRaw(hRaw);
}

// Flow is A·c² + B·c + C, with c the differential pressure scaled by 1.2 over the air density; a
// zero density gives c = 0 and so a flow of C.
float FlowOf(const TestSample& s, const FlowParams& f)
{
    // The pressure channel is divided by 10 to give the kilopascals AirDensity takes.
    const float rho =
        AirDensity(s.Value[ChannelPress] / 10.0f, s.Value[ChannelTemp], s.Value[ChannelHumi]);
    const float c = rho != 0.0f ? s.Value[ChannelDiffP] * 1.2f / rho : 0.0f;
    const float c2 = c * c;
    const float ac2 = f.A * c2;
    const float bc = f.B * c;
    const float sum = ac2 + bc;
    return sum + f.C;
}

// Each case reads exactly the row's bytesPerSample bytes.
void DecodeSample(const std::uint8_t* p, SampleLayout layout, const FlowParams& flow, TestSample& s)
{
    switch (layout) {
    case SampleLayout::Temp16:
        s.Value[ChannelTemp] = TemperatureFromRaw(LoadLE16(p));
        break;
    case SampleLayout::Sound16:
        s.Value[ChannelNoise] = TenthsFromRaw(LoadLE16(p));
        break;
    case SampleLayout::TempHumiPress:
        DecodeTempHumi(p, s);
        s.Value[ChannelPress] = TenthsFromRaw(LoadLE16(p + 3));
        break;
    case SampleLayout::TempHumiCo2:
        DecodeTempHumi(p, s);
        s.Value[ChannelCo2] = static_cast<float>(LoadLE16(p + 3));
        break;
    case SampleLayout::Airflow:
        DecodeTempHumi(p, s);
        s.Value[ChannelPress] = TenthsFromRaw(LoadLE16(p + 3));
        // The 16-bit fields at offsets 3, 5 and 7 follow the three temperature and humidity bytes;
        // the differential pressure is a signed value in hundredths.
        s.Value[ChannelDiffP] =
            static_cast<float>(static_cast<std::int16_t>(LoadLE16(p + 5))) / 100.0f;
        s.Value[ChannelNoise] = TenthsFromRaw(LoadLE16(p + 7));
        // Last, because FlowOf reads the temperature, humidity, pressure and differential pressure
        // stored just above.
        s.Value[ChannelFlow] = FlowOf(s, flow);
        break;
    case SampleLayout::TempHumi:
        DecodeTempHumi(p, s);
        break;
    }
}

} // namespace

RecordHeader HeaderOf(std::span<const std::uint8_t> raw)
{
    RecordHeader h{};
    // A short image copies only the bytes it holds; the rest of h stays zeroed.
    std::memcpy(&h, raw.data(), std::min(raw.size(), sizeof h));
    return h;
}

void StoreHeader(std::span<std::uint8_t> raw, const RecordHeader& header)
{
    // Writes no more than raw holds, so a span shorter than the header gets only its leading part.
    std::memcpy(raw.data(), &header, std::min(raw.size(), sizeof header));
}

void DecodeRecord(std::span<const std::uint8_t> raw, int model, TestRecord& out)
{
    // An unidentified model's samples are taken as 3-byte temperature and
    // humidity samples, as the download and the file treat them.
    const ModelRow& row = ModelRowOf(model);
    out.Header = HeaderOf(raw);
    out.DeviceType = model;

    const std::size_t bytes = row.bytesPerSample;
    // Whole samples only: 20 bytes after the header at 3 bytes a sample gives 6, and an image no
    // longer than the header gives 0.
    const std::size_t available =
        raw.size() > kRecordHeaderSize ? (raw.size() - kRecordHeaderSize) / bytes : 0;
    const std::size_t n = std::min<std::size_t>(
        {out.Header.Param.TestRec, static_cast<std::size_t>(row.maxTestRec), available});
    // Lowered so the header agrees with Samples; e.g. a header claiming 100 over those 6 samples
    // is stored as 6 when the row's maximum is larger.
    out.Header.Param.TestRec = static_cast<std::uint16_t>(n);

    // Read from the header after the clamp; the other layouts never use flow.
    const FlowParams flow =
        row.sample == SampleLayout::Airflow ? GetFlowParams(&out.Header.Param) : FlowParams{};
    // assign keeps the vector's capacity and resets every sample, so channels that a layout does
    // not write read as 0.
    out.Samples.assign(n, TestSample{});
    const std::uint8_t* p = raw.data() + kRecordHeaderSize;
    for (std::size_t i = 0; i < n; ++i, p += bytes) {
        DecodeSample(p, row.sample, flow, out.Samples[i]);
    }
}

TestRecord DecodeRecord(std::span<const std::uint8_t> raw, int model)
{
    TestRecord record;
    DecodeRecord(raw, model, record);
    return record;
}

float AirDensity(float pressureKPa, float temperatureC, float humidityRH)
{
    // Converted to pascals; the density is then p divided by r and the temperature in kelvin.
    const float p = pressureKPa * 1000.0f;
    const float x = (17.438f * temperatureC / (temperatureC + 239.78f) + 6.4147f) / 100.0f;
    const float s = std::exp(x);
    const float e = s * humidityRH / 100.0f;
    const float r = 287.0f / (1.0f - 0.378f * e * 100.0f / p);
    const float rho = p / (r * (temperatureC + 273.15f));
    // A zero pressure makes the formula 0/0; treat it like a negative density
    // so the flow falls back to C instead of spreading a NaN.
    return (std::isfinite(rho) && rho > 0.0f) ? rho : 0.0f;
}

std::int64_t IntervalSeconds(const TestParam& param)
{
    // Unit 1 means minutes, 2 hours and any other value seconds; e.g. Interval 5 with unit 1 gives
    // 300.
    const std::int64_t unit = param.IntervalUnit == 1 ? 60 : param.IntervalUnit == 2 ? 3600 : 1;
    return static_cast<std::int64_t>(param.Interval) * unit;
}

std::int64_t SampleTime(const TestParam& param, int index)
{
    // Index 3 at 300 seconds gives StartTime + 900; the product is taken in 64 bits.
    return static_cast<std::int64_t>(param.StartTime) + index * IntervalSeconds(param);
}
