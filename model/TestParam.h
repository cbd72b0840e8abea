#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "record files and in-memory blocks are little-endian; a big-endian host needs "
              "explicit conversion in the model");

// Parameter block of one logging run, exactly as the instrument and the record
// file lay it out. In memory and in files every number is little-endian.
#pragma pack(push, 1)
struct TestParam
{
    std::uint8_t Address;      // 1..254, 0xFF = none
    std::uint8_t SerialNo[10]; // one byte per character, NUL-terminated when shorter
    std::uint8_t TestName[36]; // 18 UTF-16LE units, never byte-swapped; see TestNameOf
    std::uint8_t Reserved[2];
    std::int16_t TzBias; // models 6 and 7: UTC = local + bias, minutes
    std::uint16_t TotalRec;
    std::uint8_t Interval;
    std::uint8_t IntervalUnit; // 0 s, 1 min, 2 h
    std::uint8_t WorkLed;
    std::uint8_t UnitFlags; // model 6: sample level; others: temp/pressure/flow units
    std::uint16_t AlarmLow;
    std::uint16_t AlarmHigh;
    std::uint16_t HumiAlarmLow; // model 6: byte 61 is the noise level
    std::uint16_t HumiAlarmHigh;
    std::uint8_t AlarmMode;
    std::uint32_t SettingTime;
    std::uint8_t StartMode;
    std::uint32_t StartTime;
    std::uint16_t TestRec;
    std::uint8_t IsLowAlarm;
    std::uint8_t IsHighAlarm;
    std::uint8_t IsHumiLowAlarm; // model 7: bytes 79-80 are the CO2 limit instead
    std::uint8_t IsHumiHighAlarm;
    std::int16_t FlowParamA;
    std::uint16_t FlowParamB;
    std::uint16_t FlowParamC;
    std::uint8_t FlowParamHi;
};
#pragma pack(pop)

static_assert(sizeof(TestParam) == 88);
static_assert(offsetof(TestParam, Address) == 0);
static_assert(offsetof(TestParam, SerialNo) == 1);
static_assert(offsetof(TestParam, TestName) == 11);
static_assert(offsetof(TestParam, Reserved) == 47);
static_assert(offsetof(TestParam, TzBias) == 49);
static_assert(offsetof(TestParam, TotalRec) == 51);
static_assert(offsetof(TestParam, Interval) == 53);
static_assert(offsetof(TestParam, IntervalUnit) == 54);
static_assert(offsetof(TestParam, WorkLed) == 55);
static_assert(offsetof(TestParam, UnitFlags) == 56);
static_assert(offsetof(TestParam, AlarmLow) == 57);
static_assert(offsetof(TestParam, AlarmHigh) == 59);
static_assert(offsetof(TestParam, HumiAlarmLow) == 61);
static_assert(offsetof(TestParam, HumiAlarmHigh) == 63);
static_assert(offsetof(TestParam, AlarmMode) == 65);
static_assert(offsetof(TestParam, SettingTime) == 66);
static_assert(offsetof(TestParam, StartMode) == 70);
static_assert(offsetof(TestParam, StartTime) == 71);
static_assert(offsetof(TestParam, TestRec) == 75);
static_assert(offsetof(TestParam, IsLowAlarm) == 77);
static_assert(offsetof(TestParam, IsHighAlarm) == 78);
static_assert(offsetof(TestParam, IsHumiLowAlarm) == 79);
static_assert(offsetof(TestParam, IsHumiHighAlarm) == 80);
static_assert(offsetof(TestParam, FlowParamA) == 81);
static_assert(offsetof(TestParam, FlowParamB) == 83);
static_assert(offsetof(TestParam, FlowParamC) == 85);
static_assert(offsetof(TestParam, FlowParamHi) == 87);

inline constexpr std::size_t kTestParamSize = sizeof(TestParam);

struct FlowParams
{
    float A = 0;
    float B = 0;
    float C = 0;
};

// The flow words in the instrument's whole units (A thousandths, B ten
// thousandths, C thousandths): A a plain 16-bit word, B and C 20 bits each
// with their top nibbles packed into the last byte.
struct FlowUnits
{
    std::int32_t A = 0;
    std::int32_t B = 0;
    std::int32_t C = 0;
};

struct TempAlarmLimits
{
    int unit = 0; // 0 Celsius, 1 Fahrenheit
    float low = 0;
    float high = 0;
};

// Copies the block into the first 88 bytes of dest and converts the copy to
// wire order. dest may be longer (the output report is); null does nothing.
void ToDeviceOrder(std::uint8_t* dest, const TestParam* src, int model);
// Converts 88 received bytes in place to host order; null does nothing.
void FromDeviceOrder(std::uint8_t* block, int model);
void FromDeviceOrder(TestParam* block, int model);

FlowUnits GetFlowUnits(const TestParam& block);
// Keeps the low 16 bits of A and the low 20 bits of B and C.
void SetFlowUnits(TestParam& block, const FlowUnits& units);
FlowParams GetFlowParams(const TestParam* block);
void SetFlowParams(TestParam* block, float a, float b, float c);

// The temperature limits in the run's unit.
TempAlarmLimits GetTempAlarmLimits(const TestParam& block);

// Model 7 keeps its CO2 limit where the others keep two humidity alarm flags.
std::uint16_t Co2AlarmOf(const TestParam& block);
void SetCo2Alarm(TestParam& block, std::uint16_t ppm);
// Model 6 keeps its frequency weighting in byte 61.
std::uint8_t NoiseLevelOf(const TestParam& block);
void SetNoiseLevel(TestParam& block, std::uint8_t level);

// The test name as text. The field sits at an odd offset, so it is only ever
// read and written bytewise through these.
std::u16string TestNameOf(const TestParam& block);
void SetTestName(TestParam& block, std::u16string_view name);

std::span<const std::uint8_t, kTestParamSize> BytesOf(const TestParam& block);
std::span<std::uint8_t, kTestParamSize> BytesOf(TestParam& block);
