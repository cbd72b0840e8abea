/*
 * Converts parameter blocks between host order and the instrument's wire order. It also reads and
 * writes fields whose place depends on the model or does not match the struct's members.
 * ConvertBlock swaps the multi-byte fields that the model's table row names. The CO2, noise-level
 * and test-name accessors work on raw byte offsets through BytesOf, because those fields overlay
 * other members or sit at odd offsets.
 */
#include "model/TestParam.h"

#include "model/ByteOrder.h"
#include "model/ModelTable.h"
#include "model/Units.h"

#include <algorithm>
#include <cstring>

namespace {

enum class Direction
{
    ToDevice,
    FromDevice
};

// The two directions differ on purpose: StartTime and TestRec are written
// only by the instrument, and the flow words go out only from a model that
// uses them while more models send them back.
void ConvertBlock(std::span<std::uint8_t> b, int model, Direction dir)
{
    const ModelRow& row = ModelRowOf(model);
    // TotalRec and SettingTime are swapped for every model in both directions.
    Swap16At(b, 51);
    Swap32At(b, 66);
    if (dir == Direction::FromDevice) {
        Swap32At(b, 71);
        Swap16At(b, 75);
    }
    // TzBias is swapped only for models whose table row keeps a wall clock.
    if (row.wallClock) {
        Swap16At(b, 49);
    }
    Swap16At(b, 57);
    Swap16At(b, 59);
    if (row.block.humidityWords) {
        Swap16At(b, 61);
        Swap16At(b, 63);
    }
    // Swapping bytes 79-80 on a model without the CO2 word would exchange its two humidity alarm
    // flags.
    if (row.block.co2Limit) {
        Swap16At(b, 79);
    }
    const bool flowWords =
        dir == Direction::ToDevice ? row.block.flowWordsOut : row.block.flowWordsBack;
    if (flowWords) {
        for (const std::size_t off : {81u, 83u, 85u}) {
            Swap16At(b, off);
        }
    }
}

// Truncates toward zero; out-of-range and NaN inputs saturate instead of
// being undefined, since typed values reach here.
std::int32_t TruncToInt(double v)
{
    // v == v is false only for NaN.
    if (!(v == v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return 2147483647;
    }
    if (v <= -2147483648.0) {
        // Written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
        return -2147483647 - 1;
    }
    return static_cast<std::int32_t>(v);
}

// Sign-extends a 20-bit two's-complement number.
std::int32_t SignExtend20(std::uint32_t v)
{
    // Example: 0xFFFFF has bit 19 set and becomes 0xFFFFF - 0x100000 = -1, while 0x7FFFF stays
    // 524287.
    v &= 0xFFFFF;
    return (v & 0x80000) ? static_cast<std::int32_t>(v) - 0x100000 : static_cast<std::int32_t>(v);
}

} // namespace

void ToDeviceOrder(std::uint8_t* dest, const TestParam* src, int model)
{
    if (dest == nullptr || src == nullptr) {
        return;
    }
    // Only the copy in dest is swapped, so src stays in host order.
    std::memcpy(dest, src, kTestParamSize);
    ConvertBlock({dest, kTestParamSize}, model, Direction::ToDevice);
}

void FromDeviceOrder(std::uint8_t* block, int model)
{
    if (block == nullptr) {
        return;
    }
    ConvertBlock({block, kTestParamSize}, model, Direction::FromDevice);
}

void FromDeviceOrder(TestParam* block, int model)
{
    if (block == nullptr) {
        return;
    }
    FromDeviceOrder(BytesOf(*block).data(), model);
}

FlowUnits GetFlowUnits(const TestParam& block)
{
    const std::uint8_t hi = block.FlowParamHi;
    FlowUnits u;
    u.A = block.FlowParamA;
    // B takes the low nibble of FlowParamHi as its bits 16-19, and C takes the high nibble.
    u.B = SignExtend20((static_cast<std::uint32_t>(hi & 0x0F) << 16) | block.FlowParamB);
    u.C = SignExtend20((static_cast<std::uint32_t>(hi >> 4) << 16) | block.FlowParamC);
    return u;
}

void SetFlowUnits(TestParam& block, const FlowUnits& units)
{
    const auto ib = static_cast<std::uint32_t>(units.B) & 0xFFFFF;
    const auto ic = static_cast<std::uint32_t>(units.C) & 0xFFFFF;
    // A keeps only its low 16 bits, read as signed: 40000 wraps to -25536.
    block.FlowParamA = static_cast<std::int16_t>(static_cast<std::uint16_t>(units.A));
    block.FlowParamB = static_cast<std::uint16_t>(ib);
    block.FlowParamC = static_cast<std::uint16_t>(ic);
    // Example: B = -1 masks to 0xFFFFF, which gives FlowParamB 0xFFFF and a low nibble of 0xF.
    // GetFlowUnits sign-extends that back to -1.
    block.FlowParamHi = static_cast<std::uint8_t>(((ib >> 16) & 0x0F) | (((ic >> 16) & 0x0F) << 4));
}

FlowParams GetFlowParams(const TestParam* block)
{
    if (block == nullptr) {
        return {};
    }
    const FlowUnits u = GetFlowUnits(*block);
    FlowParams f;
    // Example: a B value of 12345 gives 1.2345, and an A value of 1234 gives 1.234.
    f.A = static_cast<float>(u.A) / 1000.0f;
    f.B = static_cast<float>(u.B) / 10000.0f;
    f.C = static_cast<float>(u.C) / 1000.0f;
    return f;
}

void SetFlowParams(TestParam* block, float a, float b, float c)
{
    if (block == nullptr) {
        return;
    }
    // Truncation toward zero of the exact product: a typed 1.234 is the float
    // 1.2339999..., stored as 1233 like the instrument's own tools do. A float
    // product would round it up to 1234.
    SetFlowUnits(*block, {TruncToInt(static_cast<double>(a) * 1000.0),
                          TruncToInt(static_cast<double>(b) * 10000.0),
                          TruncToInt(static_cast<double>(c) * 1000.0)});
}

TempAlarmLimits GetTempAlarmLimits(const TestParam& block)
{
    TempAlarmLimits t;
    t.low = TemperatureFromRaw(block.AlarmLow);
    t.high = TemperatureFromRaw(block.AlarmHigh);
    // The raw limits are read as Celsius and converted only when the run's unit flag says
    // Fahrenheit, which also sets unit to 1.
    if (IsFahrenheit(block.UnitFlags)) {
        t.low = CelsiusToFahrenheit(t.low);
        t.high = CelsiusToFahrenheit(t.high);
        t.unit = 1;
    }
    return t;
}

std::uint16_t Co2AlarmOf(const TestParam& block)
{
    // Read bytewise as one little-endian word, because it spans the two one-byte flag members.
    return LoadLE16(BytesOf(block).data() + 79);
}

void SetCo2Alarm(TestParam& block, std::uint16_t ppm)
{
    StoreLE16(BytesOf(block).data() + 79, ppm);
}

std::uint8_t NoiseLevelOf(const TestParam& block)
{
    return BytesOf(block)[61];
}

void SetNoiseLevel(TestParam& block, std::uint8_t level)
{
    BytesOf(block)[61] = level;
}

std::u16string TestNameOf(const TestParam& block)
{
    std::u16string name;
    // Reads unit pairs until a zero unit or the 18th unit, so a name filling all 18 units is
    // returned whole without a terminator.
    for (std::size_t i = 0; i + 1 < sizeof block.TestName; i += 2) {
        const char16_t unit = static_cast<char16_t>(LoadLE16(block.TestName + i));
        if (unit == 0) {
            break;
        }
        name += unit;
    }
    return name;
}

void SetTestName(TestParam& block, std::u16string_view name)
{
    // Zeroing first leaves a terminator after any name shorter than 18 units; a longer name is cut
    // to 18 units with none.
    std::memset(block.TestName, 0, sizeof block.TestName);
    const std::size_t units = std::min<std::size_t>(name.size(), sizeof block.TestName / 2);
    for (std::size_t i = 0; i < units; ++i) {
        StoreLE16(block.TestName + 2 * i, name[i]);
    }
}

std::span<const std::uint8_t, kTestParamSize> BytesOf(const TestParam& block)
{
    // The fixed extent is exact because the header's static_asserts pin the struct at 88 packed
    // bytes.
    return std::span<const std::uint8_t, kTestParamSize>(
        reinterpret_cast<const std::uint8_t*>(&block), kTestParamSize);
}

std::span<std::uint8_t, kTestParamSize> BytesOf(TestParam& block)
{
    return std::span<std::uint8_t, kTestParamSize>(reinterpret_cast<std::uint8_t*>(&block),
                                                   kTestParamSize);
}
