/*
 * Moves the Set Parameters dialog's values between the instrument's TestParam block and a
 * SetParamForm. LoadForm unpacks a block into the form's units and list positions, and PackForm
 * writes them back, clamping anything out of range. Typed text reaches the form through
 * ReadFormFields, which parses and range-checks each box and stops at the first failure; CheckForm
 * then tests the total and each low-below-high pair. Box ranges read form.intervalUnit and
 * form.tempUnit, so those choices must be set before the boxes are read. The Shows functions tell,
 * per model, which groups of fields the dialog holds, and the other helpers format, parse and
 * convert the numbers involved.
 */
#include "live/SetParamForm.h"

#include "model/ModelTable.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/Units.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Addresses run from 1 to this value; LoadForm maps a stored 0 to 1 and clamps larger values to
// 254.
constexpr unsigned kMaxAddress = 254;
// Character limits of the serial and the test name, used by LoadForm, PackForm and ReadText.
constexpr std::size_t kSerialChars = 10;
constexpr std::size_t kNameChars = 18;

constexpr int IdAddress = FormFieldId::Address;
constexpr int IdSerial = FormFieldId::Serial;
constexpr int IdTestName = FormFieldId::TestName;
constexpr int IdInterval = FormFieldId::Interval;
constexpr int IdTempLow = FormFieldId::TempLow;
constexpr int IdTempHigh = FormFieldId::TempHigh;
constexpr int IdNoiseLow = FormFieldId::NoiseLow;
constexpr int IdNoiseHigh = FormFieldId::NoiseHigh;
constexpr int IdHumiLow = FormFieldId::HumiLow;
constexpr int IdHumiHigh = FormFieldId::HumiHigh;
constexpr int IdCo2High = FormFieldId::Co2High;
constexpr int IdFlowA = FormFieldId::FlowA;
constexpr int IdFlowB = FormFieldId::FlowB;
constexpr int IdFlowC = FormFieldId::FlowC;
constexpr int IdTotalRec = FormFieldId::TotalRec;

// Limits a value read from the block to 0 or 1.
int Clamp01(int v)
{
    return std::clamp(v, 0, 1);
}

std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text) {
        AppendUtf8(out, c);
    }
    return out;
}

// Strips only spaces and tabs at both ends; other whitespace is left in place.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Whole numbers the way the form reads them: blanks around, nothing else.
std::optional<long long> ParseInteger(std::u16string_view text)
{
    // " 42 " gives 42 and "-7" gives -7, while "4x", "4.0" and an empty box give nothing. Values
    // beyond long long set ERANGE and are refused.
    const std::string narrow = Narrow(text);
    const std::string body(Trimmed(narrow));
    if (body.empty()) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(body.c_str(), &end, 10);
    if (end == body.c_str() || *end != '\0' || errno == ERANGE) {
        return std::nullopt;
    }
    return v;
}

std::optional<double> ParseNumber(std::u16string_view text)
{
    const std::string narrow = Narrow(text);
    const std::string body(Trimmed(narrow));
    if (body.empty()) {
        return std::nullopt;
    }
    // The form always takes a decimal point, whatever the process locale says.
    std::string_view digits = body;
    // from_chars takes a leading minus but not a plus, so a plus is dropped first; "inf" and "nan"
    // parse but fail the finite test.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<FormError> ReadInt(int id, std::u16string_view text, bool isUnsigned, long long lo,
                                 long long hi, bool ranged, long long& out)
{
    const std::optional<long long> v = ParseInteger(text);
    // The value must fit unsigned int for unsigned boxes, or int otherwise, before its range is
    // checked. So "-1" in an unsigned box gets the positive-integer message rather than the range
    // message.
    const bool fits =
        v && (isUnsigned ? (*v >= 0 && *v <= UINT_MAX) : (*v >= INT_MIN && *v <= INT_MAX));
    if (!fits) {
        return FormError{id, std::string(Text(isUnsigned ? TextId::SetParamEnterPositiveInteger
                                                         : TextId::SetParamEnterInteger))};
    }
    // Bounds are inclusive: for the address, 1 and 254 pass while 0 and 255 fail.
    if (ranged && (*v < lo || *v > hi)) {
        return FormError{id, FormText(TextId::SetParamEnterIntegerBetween, std::to_string(lo),
                                      std::to_string(hi))};
    }
    out = *v;
    return std::nullopt;
}

// A flow coefficient within +-limit units of `decimals` places.
std::optional<FormError> ReadFlow(int id, std::u16string_view text, int decimals,
                                  std::int32_t limit, std::int32_t& out)
{
    // Both parses must accept the text: ParseNumber gives the value for the range test, and
    // TruncatedDecimal gives the stored units, cut rather than rounded beyond `decimals` places.
    const std::optional<double> v = ParseNumber(text);
    const std::optional<long long> units = TruncatedDecimal(text, decimals);
    if (!v || !units) {
        return FormError{id, std::string(Text(TextId::SetParamEnterNumber))};
    }
    // The limit in display units: 9999 units at 2 decimals is 99.99. The message shows it through
    // FlowText.
    const double bound = limit / std::pow(10.0, decimals);
    if (*v < -bound || *v > bound) {
        const std::string shown = FlowText(limit, decimals);
        return FormError{id, FormText(TextId::SetParamEnterNumberBetween, "-" + shown, shown)};
    }
    out = static_cast<std::int32_t>(*units);
    return std::nullopt;
}

std::optional<FormError> ReadText(int id, std::u16string_view text, StoredText field,
                                  std::u16string& out)
{
    // Length counts UTF-16 code units, so the serial holds 10 and the test name 18.
    const std::size_t maxChars = StoredCapacity(field);
    if (text.size() > maxChars) {
        return FormError{id, FormText(TextId::SetParamEnterNoMoreThan, std::to_string(maxChars))};
    }
    // A single character that StorablePart would drop refuses the whole text, so nothing is lost
    // silently.
    if (StorablePart(text, field).size() != text.size()) {
        return FormError{id, std::string(Text(TextId::SetParamUnstorable))};
    }
    out = text;
    return std::nullopt;
}

std::optional<FormError> LowBelowHigh(int lowId, int low, int high)
{
    // Equal limits are refused too; the error is placed on the low box.
    if (low < high) {
        return std::nullopt;
    }
    return FormError{lowId, std::string(Text(TextId::SetParamLowNotBelowHigh))};
}

std::optional<FormError> ReadField(const FormField& f, SetParamForm& form)
{
    long long v = 0;
    std::optional<FormError> error;
    // Reads a signed box into target only when it parses and lies in range; on failure target
    // keeps its value.
    auto intField = [&](int& target, bool ranged, long long lo, long long hi) {
        error = ReadInt(f.id, f.text, false, lo, hi, ranged, v);
        if (!error) {
            target = static_cast<int>(v);
        }
    };
    // Boxes without a case, such as total records, give no error here and are left to CheckForm.
    switch (f.id) {
    case IdAddress:
        error = ReadInt(f.id, f.text, true, 1, kMaxAddress, true, v);
        if (!error) {
            form.address = static_cast<unsigned>(v);
        }
        break;
    case IdSerial:
        error = ReadText(f.id, f.text, StoredText::Serial, form.serial);
        break;
    case IdTestName:
        error = ReadText(f.id, f.text, StoredText::TestName, form.testName);
        break;
    case IdInterval:
        // The instrument keeps the interval in a byte: a larger number would wrap.
        error = ReadInt(f.id, f.text, true, 1, IntervalMaximum(form.intervalUnit), true, v);
        if (!error) {
            form.interval = static_cast<unsigned>(v);
        }
        break;
    case IdTempLow:
        // The upper bound depends on the unit already in the form: 80 for Celsius, 176 otherwise.
        intField(form.tempLow, true, kTemperatureMinimum, TemperatureMaximum(form.tempUnit));
        break;
    case IdTempHigh:
        intField(form.tempHigh, true, kTemperatureMinimum, TemperatureMaximum(form.tempUnit));
        break;
    case IdNoiseLow:
        intField(form.noiseLow, true, 0, 150);
        break;
    case IdNoiseHigh:
        intField(form.noiseHigh, true, 0, 150);
        break;
    case IdHumiLow:
        intField(form.humiLow, true, 0, 100);
        break;
    case IdHumiHigh:
        intField(form.humiHigh, true, 0, 100);
        break;
    case IdCo2High:
        intField(form.co2High, true, 1, 9999);
        break;
    case IdFlowA:
        error = ReadFlow(f.id, f.text, kFlowDecimalsA, 9999, form.flowA);
        break;
    case IdFlowB:
        error = ReadFlow(f.id, f.text, kFlowDecimalsB, 99999, form.flowB);
        break;
    case IdFlowC:
        error = ReadFlow(f.id, f.text, kFlowDecimalsC, 99999, form.flowC);
        break;
    default:
        break;
    }
    return error;
}

} // namespace

std::string FormFieldName(int id)
{
    // Pairs each box id with its display name; error messages are prefixed with this name.
    static const std::pair<int, TextId> kNames[] = {
        {IdAddress, TextId::SetParamFieldAddress},   {IdSerial, TextId::SetParamFieldSerial},
        {IdTestName, TextId::SetParamFieldTestName}, {IdInterval, TextId::SetParamFieldInterval},
        {IdTempLow, TextId::SetParamFieldTempLow},   {IdTempHigh, TextId::SetParamFieldTempHigh},
        {IdNoiseLow, TextId::SetParamFieldNoiseLow}, {IdNoiseHigh, TextId::SetParamFieldNoiseHigh},
        {IdHumiLow, TextId::SetParamFieldHumiLow},   {IdHumiHigh, TextId::SetParamFieldHumiHigh},
        {IdCo2High, TextId::SetParamFieldCo2},       {IdFlowA, TextId::SetParamFieldFlowA},
        {IdFlowB, TextId::SetParamFieldFlowB},       {IdFlowC, TextId::SetParamFieldFlowC},
        {IdTotalRec, TextId::SetParamFieldTotalRec},
    };
    for (const auto& [fieldId, text] : kNames) {
        if (fieldId == id) {
            return std::string(Text(text));
        }
    }
    // Unknown ids have no name, so their errors show the message alone.
    return {};
}

std::vector<int> TotalRecChoices(int type)
{
    // Nine fixed sizes, followed by the model's extras up to the first 0, which ends the extras
    // list.
    std::vector<int> choices{20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    for (const int extra : ModelRowOf(type).totalRecExtras) {
        if (extra == 0) {
            break;
        }
        choices.push_back(extra);
    }
    return choices;
}

int TotalRecMaximum(int type)
{
    // The last choice, which is 10000 unless the model adds extras.
    return TotalRecChoices(type).back();
}

const std::vector<int>& WorkLedCodes()
{
    // The LED codes the dialog lists. The form stores a position in this list (position 3 is code
    // 10), and PackForm writes the code.
    static const std::vector<int> kCodes{0, 1, 5, 10, 20, 30, 60};
    return kCodes;
}

int PressureUnitCount(int type)
{
    // 0 for models whose dialog has no pressure unit, so LoadForm marks any stored pressure unit
    // on them as unselected (-1).
    return ShowsPressureUnit(type) ? PressureUnitSetSize(type) : 0;
}

bool ShowsPressureUnit(int type)
{
    return ModelRowOf(type).params.pressureUnit;
}
bool ShowsWorkLedAndAlarmMode(int type)
{
    return ModelRowOf(type).params.workLedAndAlarmMode;
}
bool ShowsHumidityAlarm(int type)
{
    return ModelRowOf(type).params.humidityAlarm;
}
bool ShowsFlow(int type)
{
    return ModelRowOf(type).params.flow;
}
bool ShowsTemperature(int type)
{
    return ModelRowOf(type).params.temperature;
}
bool ShowsNoise(int type)
{
    return ModelRowOf(type).params.soundLevel;
}
bool ShowsCo2(int type)
{
    return ModelRowOf(type).params.co2;
}

void LoadForm(const TestParam& b, int type, SetParamForm& form)
{
    // A stored 0 becomes 1 and anything above 254 becomes 254, so the box always starts valid.
    form.address = b.Address == 0 ? 1u : std::min<unsigned>(b.Address, kMaxAddress);
    form.serial.clear();
    // Reads up to 10 bytes, stopping at the first 0, and widens each byte to the char16_t of the
    // same value.
    for (std::size_t i = 0; i < kSerialChars && b.SerialNo[i] != 0; ++i) {
        form.serial += static_cast<char16_t>(b.SerialNo[i]);
    }
    form.testName = TestNameOf(b).substr(0, kNameChars);
    // Out-of-range totals are shown clamped to 1..TotalRecMaximum.
    const int total = std::clamp<int>(b.TotalRec, 1, TotalRecMaximum(type));
    form.totalRecText = std::to_string(total);
    form.interval = b.Interval;
    // -1 marks no selection when the stored unit is not 0, 1 or 2.
    form.intervalUnit = b.IntervalUnit <= 2 ? b.IntervalUnit : -1;

    // UnitFlags holds the temperature unit in bits 0-3, the pressure unit in bits 4-5 and the flow
    // unit in bits 6-7; for example 0x61 gives pressure 2 and flow 1.
    const int pressure = (b.UnitFlags >> 4) & 3;
    form.pressureUnit = pressure < PressureUnitCount(type) ? pressure : -1;
    const int flow = b.UnitFlags >> 6;
    form.flowUnit = flow < 2 ? flow : -1;
    const auto& codes = WorkLedCodes();
    const auto led = std::find(codes.begin(), codes.end(), static_cast<int>(b.WorkLed));
    // An LED code missing from the list falls back to position 0.
    form.workLed = led == codes.end() ? 0 : static_cast<int>(led - codes.begin());

    // Sound-level models use the alarm limits for noise and UnitFlags, clamped to 0 or 1, for the
    // sample level; other models use them for temperature and the unit bits.
    if (MeasuresSoundLevel(type)) {
        form.noiseLow = RoundHalfUp(TenthsFromRaw(b.AlarmLow));
        form.noiseHigh = RoundHalfUp(TenthsFromRaw(b.AlarmHigh));
        form.sampleLevel = Clamp01(b.UnitFlags);
        form.noiseLevel = Clamp01(NoiseLevelOf(b));
    } else {
        form.tempUnit = b.UnitFlags & 0x0F;
        float low = TemperatureFromRaw(b.AlarmLow);
        float high = TemperatureFromRaw(b.AlarmHigh);
        // The raw limits are in Celsius; a nonzero unit shows them converted to Fahrenheit, then
        // rounded half up.
        if (form.tempUnit != 0) {
            low = CelsiusToFahrenheit(low);
            high = CelsiusToFahrenheit(high);
        }
        form.tempLow = RoundHalfUp(low);
        form.tempHigh = RoundHalfUp(high);
        form.humiLow = RoundHalfUp(TenthsFromRaw(b.HumiAlarmLow));
        form.humiHigh = RoundHalfUp(TenthsFromRaw(b.HumiAlarmHigh));
        // Depending on the model, LoadForm fills either the CO2 limit or the three flow
        // coefficients.
        if (HasCo2Limit(type)) {
            form.co2High = Co2AlarmOf(b);
        } else {
            const FlowUnits units = GetFlowUnits(b);
            form.flowA = units.A;
            form.flowB = units.B;
            form.flowC = units.C;
        }
        form.alarmMode = b.AlarmMode <= 2 ? b.AlarmMode : -1;
    }
    // Any nonzero start mode is shown as 1.
    form.startMode = b.StartMode != 0 ? 1 : 0;
}

TestParam DefaultBlock(int type)
{
    // Starts from a zeroed block, so every field not set below, the serial and name included, is
    // 0.
    TestParam b{};
    b.Address = 1;
    b.TotalRec = 100;
    b.Interval = 5;
    b.IntervalUnit = 0;
    b.WorkLed = 1;
    if (MeasuresSoundLevel(type)) {
        b.AlarmLow = 300;
        b.AlarmHigh = 1300;
    } else {
        b.AlarmLow = 400;
        b.AlarmHigh = 1100;
        b.HumiAlarmLow = 100;
        b.HumiAlarmHigh = 950;
    }
    return b;
}

void PackForm(const SetParamForm& form, int type, std::int16_t tzBias, TestParam& b)
{
    // Address and interval are narrowed to a byte; ReadFormFields keeps them within 1..254 and
    // within the interval maximum.
    b.Address = static_cast<std::uint8_t>(form.address);
    // Cleared first so that a shorter serial leaves no old bytes; each character keeps only its
    // low byte, and IsStorable already limits serial characters to one byte.
    std::fill(std::begin(b.SerialNo), std::end(b.SerialNo), 0);
    for (std::size_t i = 0; i < form.serial.size() && i < kSerialChars; ++i) {
        b.SerialNo[i] = static_cast<std::uint8_t>(form.serial[i] & 0xFF);
    }
    SetTestName(b, std::u16string_view(form.testName).substr(0, kNameChars));

    // Only the first 19 characters are looked at, as the box's text buffer holds.
    const std::u16string total(Utf8ToUtf16(form.totalRecText).substr(0, 19));
    // "500abc" packs 500, and an empty text gives 0, which is raised to 1; values above the
    // model's maximum are cut to it.
    b.TotalRec = static_cast<std::uint16_t>(
        std::clamp<long long>(LeadingNumber(total), 1, TotalRecMaximum(type)));
    b.Interval = static_cast<std::uint8_t>(form.interval);
    // A unit, LED or alarm mode box without a selection counts as its first entry.
    b.IntervalUnit = static_cast<std::uint8_t>(std::max(form.intervalUnit, 0));
    const auto& codes = WorkLedCodes();
    const int led = std::clamp(form.workLed, 0, static_cast<int>(codes.size()) - 1);
    b.WorkLed = static_cast<std::uint8_t>(codes[static_cast<std::size_t>(led)]);

    // The time-zone bias is written only for models whose row marks a wall clock; other blocks
    // keep the bias they had.
    if (ModelRowOf(type).wallClock) {
        b.TzBias = tzBias;
    }
    if (MeasuresSoundLevel(type)) {
        b.AlarmLow = TenthsLimitRaw(form.noiseLow);
        b.AlarmHigh = TenthsLimitRaw(form.noiseHigh);
        SetNoiseLevel(b, static_cast<std::uint8_t>(form.noiseLevel));
        b.UnitFlags = static_cast<std::uint8_t>(form.sampleLevel);
    } else {
        // Units the model has no box for leave their bits 0.
        const int pressure = std::max(form.pressureUnit, 0);
        const int flow = std::max(form.flowUnit, 0);
        // Packs the layout LoadForm reads back: flow 1, pressure 2 and unit 1 give (4+2)*16+1 = 97
        // = 0x61.
        b.UnitFlags =
            static_cast<std::uint8_t>(((4 * flow + pressure) * 16 + (form.tempUnit & 0x0F)) & 0xFF);
        b.AlarmLow = TemperatureLimitRaw(form.tempLow, form.tempUnit);
        b.AlarmHigh = TemperatureLimitRaw(form.tempHigh, form.tempUnit);
        b.HumiAlarmLow = TenthsLimitRaw(form.humiLow);
        b.HumiAlarmHigh = TenthsLimitRaw(form.humiHigh);
        if (HasCo2Limit(type)) {
            SetCo2Alarm(b, static_cast<std::uint16_t>(form.co2High));
        } else {
            SetFlowUnits(b, {form.flowA, form.flowB, form.flowC});
        }
        // -1 (no selection) is written as 0.
        b.AlarmMode = static_cast<std::uint8_t>(std::max(form.alarmMode, 0));
    }
    // Any nonzero start mode is stored as 1.
    b.StartMode = form.startMode != 0 ? 1 : 0;
}

// Skips spaces and tabs, takes one sign, then reads digits up to the first non-digit: " -12ab"
// gives -12, and no digits give 0. Once the value passes kLimit it is reset to kLimit, so a very
// long digit run gives a large but inexact number without overflowing.
long long LeadingNumber(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    constexpr long long kLimit = LLONG_MAX / 10 - 10;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value > kLimit ? kLimit : value * 10 + (text[i] - u'0');
    }
    return negative ? -value : value;
}

std::string RunDurationText(long long count, long long interval, int intervalUnit)
{
    // Unit 1 counts minutes, unit 2 counts hours, and anything else counts seconds.
    const long long factor = intervalUnit == 1 ? 60 : intervalUnit == 2 ? 3600 : 1;
    const long long total = count * interval * factor;
    // For 100 records every 5 minutes, total is 30000 s: 0 days, 8 hours, 20 minutes, 0 seconds.
    // Only the nonzero parts are written, each followed by a space.
    const long long days = total / 86400;
    const std::array<std::pair<long long, TextId>, 4> parts{{
        {days, TextId::SetParamDays},
        {total / 3600 - days * 24, TextId::SetParamHours},
        {total / 60 - (total / 3600) * 60, TextId::SetParamMinutes},
        {total - (total / 60) * 60, TextId::SetParamSeconds},
    }};
    std::string text;
    for (const auto& [number, word] : parts) {
        if (number != 0) {
            text += std::to_string(number);
            text += Text(word);
            text += ' ';
        }
    }
    return text;
}

int IntervalMaximum(int intervalUnit)
{
    // Hours (unit 2) allow up to 24; seconds and minutes allow up to 60.
    return intervalUnit == 2 ? 24 : 60;
}

int TemperatureMaximum(int tempUnit)
{
    // 80 degrees Celsius, or its Fahrenheit equivalent 176 for any nonzero unit.
    return tempUnit != 0 ? 176 : 80;
}

std::optional<FormError> ReadFormFields(const std::vector<FormField>& fields, SetParamForm& form)
{
    // Boxes are read in the given order, and the first failure is returned with its display name
    // filled in; boxes read before it stay written into form.
    for (const FormField& f : fields) {
        if (std::optional<FormError> error = ReadField(f, form)) {
            error->field = FormFieldName(error->id);
            return error;
        }
    }
    return std::nullopt;
}

std::optional<FormError> CheckForm(const SetParamForm& form, int type)
{
    std::optional<FormError> error;
    const std::optional<long long> total = ParseInteger(Utf8ToUtf16(form.totalRecText));
    const int maximum = TotalRecMaximum(type);
    // The total is parsed strictly here, unlike PackForm's LeadingNumber, so "500abc" fails with
    // the 1..maximum message.
    if (!total || *total < 1 || *total > maximum) {
        error = FormError{IdTotalRec, FormText(TextId::SetParamEnterIntegerBetween, "1",
                                               std::to_string(maximum))};
    } else if (ShowsTemperature(type)) {
        error = LowBelowHigh(IdTempLow, form.tempLow, form.tempHigh);
    }
    if (!error && ShowsHumidityAlarm(type)) {
        error = LowBelowHigh(IdHumiLow, form.humiLow, form.humiHigh);
    }
    if (!error && ShowsNoise(type)) {
        error = LowBelowHigh(IdNoiseLow, form.noiseLow, form.noiseHigh);
    }
    if (error) {
        error->field = FormFieldName(error->id);
    }
    return error;
}

std::string FormErrorText(const FormError& error)
{
    // An error without a field name shows its message alone.
    if (error.field.empty()) {
        return error.message;
    }
    return FormText(TextId::SetParamFieldError, error.field, error.message);
}

std::string FlowText(std::int32_t units, int decimals)
{
    // Formats fixed-point units with trailing zeros in the fraction removed: 12340 at 3 decimals
    // gives "12.34", and -500 at 2 gives "-5".
    const long long magnitude = std::llabs(static_cast<long long>(units));
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    std::string text = units < 0 ? "-" : "";
    text += std::to_string(magnitude / scale);
    std::string fraction = std::to_string(magnitude % scale);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        text += '.' + fraction;
    }
    return text;
}

std::optional<long long> TruncatedDecimal(std::u16string_view text, int decimals)
{
    // Turns decimal text into a count of 10^-decimals units by shifting a digit string instead of
    // using floating point, so extra places are cut rather than rounded. At 3 decimals, "1.2345"
    // gives 1234 and "-0.5e1" gives -5000.
    const std::string narrow = Narrow(text);
    std::string_view body = Trimmed(narrow);
    bool negative = false;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Mantissa digits and the power of ten they are scaled by.
    std::string digits;
    long long shift = decimals;
    std::size_t i = 0;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
        digits += body[i];
    }
    // A point with no digits after it, as in "5.", is accepted.
    if (i < body.size() && body[i] == '.') {
        for (++i; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
            digits += body[i];
            --shift;
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    // Exponents beyond 100 either way are refused, which keeps the zero padding small.
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        long long exponent = 0;
        const auto [end, ec] =
            std::from_chars(body.data() + i + 1, body.data() + body.size(), exponent);
        if (ec != std::errc{} || end != body.data() + body.size() || exponent > 100 ||
            exponent < -100) {
            return std::nullopt;
        }
        shift += exponent;
        i = body.size();
    }
    // Anything left after the number, as in "1.5x", makes the text invalid.
    if (i != body.size()) {
        return std::nullopt;
    }
    if (shift < 0) {
        const auto drop = static_cast<std::size_t>(-shift);
        // A negative shift drops digits from the end, which truncates toward zero.
        digits.resize(digits.size() > drop ? digits.size() - drop : 0);
    } else {
        digits.append(static_cast<std::size_t>(shift), '0');
    }
    const std::size_t first = digits.find_first_not_of('0');
    // All zeros, or every digit dropped, give 0.
    if (first == std::string::npos) {
        return 0;
    }
    long long value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data() + first, digits.data() + digits.size(), value);
    // A value too large for long long fails from_chars and gives nothing.
    if (ec != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

bool IsStorable(char16_t c, StoredText field)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return false; // control characters end or garble the field
    }
    // Serial characters are stored as one byte each, so anything above 0xFF could not be stored.
    if (field == StoredText::Serial) {
        return c <= 0xFF;
    }
    // A surrogate is half a character; the field's end may cut the pair.
    return c < 0xD800 || c > 0xDFFF;
}

std::size_t StoredCapacity(StoredText field)
{
    // 10 for the serial, 18 for the test name.
    return field == StoredText::Serial ? kSerialChars : kNameChars;
}

std::u16string StorablePart(std::u16string_view text, StoredText field)
{
    std::u16string kept;
    for (const char16_t c : text) {
        if (IsStorable(c, field)) {
            kept += c;
        }
    }
    return kept;
}

int ConvertTemperature(int value, int fromUnit, int toUnit)
{
    // All nonzero unit codes count as the same unit, so only a change between Celsius and
    // Fahrenheit converts: 25 to Fahrenheit gives 77, and 100 to Celsius gives 38 after rounding.
    if ((fromUnit != 0) == (toUnit != 0)) {
        return value;
    }
    const double converted = toUnit != 0 ? value * 1.8 + 32.0 : (value - 32.0) / 1.8;
    return static_cast<int>(std::lround(converted));
}

std::string FormText(TextId id, std::string_view a, std::string_view b)
{
    std::string text(Text(id));
    // Only the first %1 and the first %2 are replaced; a text without them ignores that argument.
    if (const auto p = text.find("%1"); p != std::string::npos) {
        text.replace(p, 2, a);
    }
    if (const auto p = text.find("%2"); p != std::string::npos) {
        text.replace(p, 2, b);
    }
    return text;
}
