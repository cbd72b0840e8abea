#pragma once

#include "model/DeviceModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Everything that tells the instrument models apart, one row per model. The
// rest of the program asks these rows (or the helpers below) instead of
// comparing model codes, so a new model is a new row plus, when its samples
// or its panel are unlike any existing one, a sample layout and a panel
// drawing. Plain constant data: any thread may read it.

// How a model packs one sample; each layout has its decoder in TestRecord.cpp.
enum class SampleLayout
{
    TempHumi,      // 3 bytes: two 12-bit raw values sharing the third byte
    Temp16,        // 2 bytes: temperature raw
    Sound16,       // 2 bytes: sound level x 10
    TempHumiPress, // TempHumi, then pressure x 10 hPa
    TempHumiCo2,   // TempHumi, then CO2 ppm
    Airflow,       // TempHumiPress, then differential pressure x 100 and noise x 10
};

// What the first reading and the block's AlarmLow/AlarmHigh hold: a
// temperature coded as (value + 40) x 10 in Celsius, or a sound level x 10.
enum class LimitScale
{
    Temperature,
    SoundLevel,
};

// The pressure units a model offers, in the order of their UnitFlags index.
enum class PressureUnitSet
{
    Barometric, // mbar, hPa, psi
    Airflow,    // kPa, psi, mmHg, hPa
};

// The parameters a model's block carries: which groups the Set Parameters
// dialog shows and which rows the parameter lists hold.
struct ModelParams
{
    bool pressureUnit = false;
    bool workLedAndAlarmMode = false;
    bool humidityAlarm = false;
    bool flow = false;
    bool temperature = false;
    bool soundLevel = false;
    bool co2 = false;
};

// How the parameter block differs on the wire; every number not named here
// is converted the same way for all models.
struct BlockLayout
{
    bool humidityWords = false; // bytes 61-64 are the humidity limits, not level bytes
    bool co2Limit = false;      // bytes 79-80 are the CO2 limit, not two alarm flags
    bool flowWordsOut = false;  // the flow words are sent to the instrument
    bool flowWordsBack = false; // the flow words come back as words
};

// The reading display: the picture it is drawn over and how many value bands
// the panel stacks.
struct PanelLayout
{
    int bands = 1;
    int height = 139;
    int picture = 327; // resource id: 327 the wide picture, 328 the square one
    int pictureWidth = 300;
    int pictureHeight = 197;
};

struct ModelRow
{
    int code = DeviceNone;
    // Product-string prefix, the record-file and report name of the model.
    std::string_view name;
    std::uint8_t channelMask = 0; // ChannelBit bits
    SampleLayout sample = SampleLayout::TempHumi;
    std::size_t bytesPerSample = 3;
    int maxTestRec = 0; // samples the instrument's memory holds
    // "Total Records" choices beyond the common ones; 0 ends the list. The
    // last choice is the most a run may be set to.
    std::array<int, 2> totalRecExtras{};
    LimitScale limits = LimitScale::Temperature;
    // The clock (status and block) is the local wall clock counted as if UTC,
    // and the block keeps the zone's bias (TzBias) beside it.
    bool wallClock = false;
    PressureUnitSet pressureUnits = PressureUnitSet::Barometric;
    // Channel 2 of the display is the air density instead of the dew point.
    bool airDensity = false;
    ModelParams params;
    BlockLayout block;
    PanelLayout panel;
};

// Index = model code. Row 0 stands for "no model identified": temperature
// only, but packed as 3-byte samples because that is how the download and
// the file treat it, and offered the two-channel logger's dialog.
inline constexpr std::array<ModelRow, kLastModel + 1> kModelTable{{
    {.code = DeviceNone,
     .name = "",
     .channelMask = 0x01,
     .sample = SampleLayout::TempHumi,
     .bytesPerSample = 3,
     .maxTestRec = 21336,
     .totalRecExtras = {20000, 21000},
     .params = {.workLedAndAlarmMode = true, .humidityAlarm = true, .temperature = true},
     .block = {.humidityWords = true, .flowWordsBack = true},
     .panel = {.bands = 1}},
    {.code = DeviceLQ310,
     .name = "LQ310",
     .channelMask = 0x03,
     .sample = SampleLayout::TempHumi,
     .bytesPerSample = 3,
     .maxTestRec = 21336,
     .totalRecExtras = {20000, 21000},
     .params = {.workLedAndAlarmMode = true, .humidityAlarm = true, .temperature = true},
     .block = {.humidityWords = true, .flowWordsBack = true},
     .panel = {.bands = 2}},
    {.code = DeviceLQ311,
     .name = "LQ311",
     .channelMask = 0x03,
     .sample = SampleLayout::TempHumi,
     .bytesPerSample = 3,
     .maxTestRec = 21336,
     .totalRecExtras = {20000, 21000},
     .params = {.humidityAlarm = true, .temperature = true},
     .block = {.humidityWords = true, .flowWordsBack = true},
     .panel = {.bands = 2}},
    {.code = DeviceLQ310B,
     .name = "LQ310B",
     .channelMask = 0x01,
     .sample = SampleLayout::Temp16,
     .bytesPerSample = 2,
     .maxTestRec = 32512,
     .totalRecExtras = {20000, 32512},
     .params = {.workLedAndAlarmMode = true, .temperature = true},
     .block = {.humidityWords = true, .flowWordsBack = true},
     .panel = {.bands = 1}},
    {.code = DeviceLQ313,
     .name = "LQ313",
     .channelMask = 0x07,
     .sample = SampleLayout::TempHumiPress,
     .bytesPerSample = 5,
     .maxTestRec = 12700,
     .totalRecExtras = {12700, 0},
     .params = {.pressureUnit = true, .humidityAlarm = true, .temperature = true},
     .block = {.humidityWords = true, .flowWordsBack = true},
     .panel = {.bands = 3}},
    {.code = DeviceLQ4720,
     .name = "LQ4720",
     .channelMask = 0x3F,
     .sample = SampleLayout::Airflow,
     .bytesPerSample = 9,
     .maxTestRec = 14224,
     .totalRecExtras = {14224, 0},
     .pressureUnits = PressureUnitSet::Airflow,
     .airDensity = true,
     .params = {.pressureUnit = true, .humidityAlarm = true, .flow = true, .temperature = true},
     .block = {.humidityWords = true, .flowWordsOut = true, .flowWordsBack = true},
     .panel = {.bands = 6, .height = 238, .picture = 328, .pictureHeight = 300}},
    {.code = DeviceLQ535,
     .name = "LQ535",
     .channelMask = 0x10,
     .sample = SampleLayout::Sound16,
     .bytesPerSample = 2,
     .maxTestRec = 32512,
     .totalRecExtras = {20000, 32512},
     .limits = LimitScale::SoundLevel,
     .wallClock = true,
     .params = {.soundLevel = true},
     .block = {},
     .panel = {.bands = 1}},
    {.code = DeviceLQ6000,
     .name = "LQ6000",
     .channelMask = 0x43,
     .sample = SampleLayout::TempHumiCo2,
     .bytesPerSample = 5,
     .maxTestRec = 12700,
     .totalRecExtras = {12700, 0},
     .wallClock = true,
     .params = {.humidityAlarm = true, .temperature = true, .co2 = true},
     .block = {.humidityWords = true, .co2Limit = true},
     .panel = {.bands = 3}},
}};

// The row of a model; any code outside 1..7 gets row 0.
constexpr const ModelRow& ModelRowOf(int model)
{
    return kModelTable[IsKnownModel(model) ? static_cast<std::size_t>(model) : 0];
}

constexpr bool HasChannel(int model, int channelBit)
{
    return (ModelRowOf(model).channelMask & (1u << channelBit)) != 0;
}

// The sound-level meter: its first reading and limits are a sound level.
constexpr bool MeasuresSoundLevel(int model)
{
    return ModelRowOf(model).limits == LimitScale::SoundLevel;
}

// The model keeps a CO2 limit in its block and status.
constexpr bool HasCo2Limit(int model)
{
    return ModelRowOf(model).block.co2Limit;
}

// The model code whose name starts the product string, 0 when none does.
// The longest matching name wins, so "LQ310B" is not taken for "LQ310".
int ModelFromProductString(std::string_view productString);

// The temperature a raw reading or limit codes, (raw / 10) - 40 degrees
// Celsius. Every place that turns such a word into degrees goes through
// here, so they round alike.
constexpr float TemperatureFromRaw(unsigned raw)
{
    return static_cast<float>(raw) / 10.0f - 40.0f;
}
// A whole-degree limit in the unit given (0 Celsius, otherwise Fahrenheit)
// as the block's word: (limit + 40) x 10, plus a half and cut toward zero.
std::uint16_t TemperatureLimitRaw(int value, int tempUnit);
// A sound level or humidity word, x 10.
constexpr float TenthsFromRaw(unsigned raw)
{
    return static_cast<float>(raw) / 10.0f;
}
// A whole sound level or humidity limit as the block's word; the low 16 bits.
constexpr std::uint16_t TenthsLimitRaw(int value)
{
    return static_cast<std::uint16_t>(static_cast<unsigned long long>(value * 10LL) & 0xFFFFu);
}
constexpr float CelsiusToFahrenheit(float celsius)
{
    return celsius * 1.8f + 32.0f;
}
