#pragma once

#include "model/TestParam.h"
#include "model/Texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the Set Parameters dialog shows, in the units the user sees. Loaded
// from a parameter block, packed back into one on OK; the widgets only
// carry these values to and from their controls.
struct SetParamForm
{
    unsigned address = 1;
    std::u16string serial;
    std::u16string testName;
    std::string totalRecText;
    unsigned interval = 1;
    int intervalUnit = 0; // 0 Sec, 1 Min, 2 Hour
    int workLed = 0;      // position in the work-LED list
    int tempUnit = 0;     // 0 Celsius, 1 Fahrenheit
    int tempLow = 0;
    int tempHigh = 0;
    int noiseLow = 0;
    int noiseHigh = 0;
    int humiLow = 0;
    int humiHigh = 0;
    int co2High = 1;
    int alarmMode = 0;
    int pressureUnit = -1; // -1: no selection
    int flowUnit = 0;
    // Flow coefficients in the instrument's own units (see kFlowDecimals*):
    // kept as whole units so that what is shown goes back unchanged.
    std::int32_t flowA = 0;
    std::int32_t flowB = 0;
    std::int32_t flowC = 0;
    int sampleLevel = 0; // 0 Fast, 1 Slow
    int noiseLevel = 0;  // 0 A, 1 C
    int startMode = 0;   // 0 Manual, 1 Immediately
};

// "Total Records:" choices of a model; the last is its maximum. Unknown
// models get the two-channel logger's list.
std::vector<int> TotalRecChoices(int type);
int TotalRecMaximum(int type);
// The work-LED codes in list order.
const std::vector<int>& WorkLedCodes();
int PressureUnitCount(int type);

bool ShowsPressureUnit(int type);
bool ShowsWorkLedAndAlarmMode(int type);
bool ShowsHumidityAlarm(int type);
bool ShowsFlow(int type);
bool ShowsTemperature(int type);
bool ShowsNoise(int type);
bool ShowsCo2(int type);

// Loads the controls of `type` from the block; controls the model does not
// use keep what they held.
void LoadForm(const TestParam& block, int type, SetParamForm& form);
// The block Default starts from (everything else zero).
TestParam DefaultBlock(int type);
// Packs the form into `block`; fields the form does not carry keep their value.
void PackForm(const SetParamForm& form, int type, std::int16_t tzBias, TestParam& block);

// Leading decimal number of a text as atoi reads it: 0 when there is none,
// saturated instead of overflowing.
long long LeadingNumber(std::u16string_view text);
// The run's length as "%d%s " parts of days, hours, minutes and seconds.
std::string RunDurationText(long long count, long long interval, int intervalUnit);

// Decimal places the instrument keeps of flow coefficients A, B and C.
inline constexpr int kFlowDecimalsA = 3;
inline constexpr int kFlowDecimalsB = 4;
inline constexpr int kFlowDecimalsC = 3;
// Whole units as the shortest decimal text: (1500, 3) is "1.5".
std::string FlowText(std::int32_t units, int decimals);
// The decimal number a text spells, truncated toward zero to `decimals`
// places and given in those units: "1.9999" at 3 places is 1999. Works on
// the digits, never on a binary fraction, so a shown value reads back as
// itself. Nothing when the text is not a number or does not fit.
std::optional<long long> TruncatedDecimal(std::u16string_view text, int decimals);

// Text boxes whose characters the instrument stores in its own encoding:
// the serial number one byte per character (Latin-1), the test name as
// UTF-16 units.
enum class StoredText
{
    Serial,
    TestName
};
bool IsStorable(char16_t c, StoredText field);
std::size_t StoredCapacity(StoredText field);
// The text without the characters the instrument cannot store.
std::u16string StorablePart(std::u16string_view text, StoredText field);

// A whole-degree limit in the other unit (0 Celsius, 1 Fahrenheit), rounded
// half away from zero; the same unit gives the value back.
int ConvertTemperature(int value, int fromUnit, int toUnit);

// Ranges of the checks made while typing.
int IntervalMaximum(int intervalUnit);
int TemperatureMaximum(int tempUnit);
inline constexpr int kTemperatureMinimum = -40;

// Control ids of the boxes the OK checks read.
namespace FormFieldId {
enum : int
{
    Address = 1022,
    Serial = 1023,
    TestName = 1047,
    Interval = 1035,
    TempLow = 1036,
    TempHigh = 1037,
    NoiseLow = 2001,
    NoiseHigh = 2002,
    HumiLow = 1240,
    HumiHigh = 1241,
    Co2High = 1092,
    FlowA = 1245,
    FlowB = 1246,
    FlowC = 1247,
    TotalRec = 1116,
};
} // namespace FormFieldId
// The name a message gives the box (current edition); empty for an unknown id.
std::string FormFieldName(int id);

// Form checks on OK, in the order the controls are read.
struct FormField
{
    int id;              // control id
    std::u16string text; // what the box holds
};
struct FormError
{
    int id;
    std::string message;
    std::string field; // the failing field's name, for the message box
};
// Reads the boxes into `form`; the first failing box gives its message. The
// interval and temperature ranges follow form.intervalUnit and
// form.tempUnit, so set those first.
std::optional<FormError> ReadFormFields(const std::vector<FormField>& fields, SetParamForm& form);
// The checks across fields that `type` shows, after ReadFormFields: total
// records within the model's maximum, each low limit below its high limit.
std::optional<FormError> CheckForm(const SetParamForm& form, int type);
// The message box text: the field's name, then what is wrong.
std::string FormErrorText(const FormError& error);

// The text `id` with its %1 and %2 filled in, as the dialog words its refusals.
std::string FormText(TextId id, std::string_view a, std::string_view b = {});
