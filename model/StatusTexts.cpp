/*
 * Builds the StatusTexts of one live status. FormatStatus resets the output and fills the clock
 * and the record count for every model. It then calls one helper for each measured quantity that
 * the model's channel mask and table say the model has. Each helper rounds the alarm limits to
 * whole numbers and sets the alarm flags by comparing those rounded limits with the shown reading.
 */
#include "model/StatusTexts.h"

#include "model/ModelTable.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/Units.h"

namespace {

std::string ClockTextOf(const DeviceStatus& s, int model)
{
    // Some models keep the wall clock itself, so it is broken down as is;
    // this also keeps a clock "before 1970" in some zone from failing.
    const CivilTime t = ModelRowOf(model).wallClock ? BreakDownUtc(s.Clock) : LocalTimeOf(s.Clock);
    return FitText(FormatCivilTime(t, Text(TextId::StatusTimeFormat)), 21);
}

float ToFahrenheitIf(bool fahrenheit, float celsius)
{
    return fahrenheit ? CelsiusToFahrenheit(celsius) : celsius;
}

// t is returned to the caller as the converted reading. The limits are converted to the same unit
// before rounding, so all three agree.
void FormatTemperature(const DeviceStatus& s, bool f, StatusTexts& out, float& t)
{
    t = ToFahrenheitIf(f, TemperatureFromRaw(s.Reading));
    out.TempText = FormatFixed(t, 1);
    const int lo = RoundHalfUp(ToFahrenheitIf(f, TemperatureFromRaw(s.AlarmLow)));
    const int hi = RoundHalfUp(ToFahrenheitIf(f, TemperatureFromRaw(s.AlarmHigh)));
    out.TempLowText = FormatPrintf("%d", lo);
    out.TempHighText = FormatPrintf("%d", hi);
    // Both tests include equality: a reading of 25.0 against a rounded high limit of 25 sets
    // TempHighAlarm.
    out.TempLowAlarm = static_cast<float>(lo) >= t;
    out.TempHighAlarm = static_cast<float>(hi) <= t;
}

void FormatHumidity(const DeviceStatus& s, StatusTexts& out)
{
    const float h = TenthsFromRaw(s.Humi);
    out.HumiText = FormatFixed(h, 1);
    const int lo = RoundHalfUp(TenthsFromRaw(s.HumiAlarmLow));
    const int hi = RoundHalfUp(TenthsFromRaw(s.HumiAlarmHigh));
    out.HumiLowText = FormatPrintf("%d", lo);
    out.HumiHighText = FormatPrintf("%d", hi);
    out.HumiLowAlarm = static_cast<float>(lo) >= h;
    out.HumiHighAlarm = static_cast<float>(hi) <= h;
}

void FormatAirflowReadings(const DeviceStatus& s, int code, StatusTexts& out)
{
    // The net effect is a division by 10: raw 1234 gives 123.4 before conversion to the unit named
    // by code.
    const float diffP = static_cast<float>(s.DiffP) / 100.0f * 10.0f;
    out.DiffPText = FormatFixed(ConvertPressure(code, diffP), PressureDecimals(code));
    out.NoiseText = FormatFixed(static_cast<float>(s.Noise) / 10.0f, 1);
    // Bits 6-7 of UnitFlags choose the flow form. When they are 0 the reading is shown in
    // thousandths with three decimals (raw 1500 as 1.500). Any other value shows the raw number
    // with no decimals.
    if (((s.UnitFlags >> 6) & 0x03) == 0) {
        out.FlowText = FormatFixed(static_cast<float>(s.Flow) / 1000.0f, 3);
    } else {
        out.FlowText = FormatFixed(static_cast<float>(s.Flow), 0);
    }
}

void FormatSoundLevel(const DeviceStatus& s, StatusTexts& out)
{
    const float n = TenthsFromRaw(s.Reading);
    out.NoiseText = FormatFixed(n, 1);
    out.SampleLevel = SampleLevelByte(s);
    out.NoiseLevel = NoiseLevelByte(s);
    const int lo = RoundHalfUp(TenthsFromRaw(s.AlarmLow));
    const int hi = RoundHalfUp(TenthsFromRaw(s.AlarmHigh));
    out.NoiseLowText = FormatPrintf("%d", lo);
    out.NoiseHighText = FormatPrintf("%d", hi);
    out.NoiseLowAlarm = static_cast<float>(lo) >= n;
    out.NoiseHighAlarm = static_cast<float>(hi) <= n;
}

} // namespace

void FormatStatus(const DeviceStatus* status, int model, StatusTexts& out)
{
    // A null status returns before out is reset, so earlier texts stay in place.
    if (status == nullptr) {
        return;
    }
    const DeviceStatus& s = *status;
    const std::uint8_t mask = ChannelMaskOf(model);
    const bool f = IsFahrenheit(s.UnitFlags);

    // The reset comes before any filling, so texts from an earlier status or model never survive.
    out = StatusTexts{};
    out.ClockText = ClockTextOf(s, model);
    out.RecCountText = FormatPrintf("%d", static_cast<int>(s.RecCount));
    out.UnitFlags = s.UnitFlags;

    float t = 0;
    FormatTemperature(s, f, out, t);
    if (mask & (1u << ChannelHumi)) {
        FormatHumidity(s, out);
    }
    // code is worked out even without a pressure channel, because the airflow readings also
    // convert DiffP with it.
    const int code = PressureCode(PressureUnitIndex(s.UnitFlags, model), model);
    if (mask & (1u << ChannelPress)) {
        const float p = ConvertPressure(code, static_cast<float>(s.Press) / 10.0f);
        out.PressText = FormatFixed(p, PressureDecimals(code));
    }
    if (HasCo2Limit(model)) {
        out.Co2Text = FormatPrintf("%d", static_cast<int>(Co2Of(s)));
        out.Co2HighText = FormatPrintf("%d", static_cast<int>(Co2AlarmOf(s)));
        // Only a reading strictly above the limit raises this flag, unlike the other alarms, which
        // include the limit.
        out.Co2HighAlarm = Co2AlarmOf(s) < Co2Of(s);
    }
    if (HasChannel(model, ChannelDiffP)) {
        FormatAirflowReadings(s, code, out);
    }
    if (MeasuresSoundLevel(model)) {
        FormatSoundLevel(s, out);
    }
}

// Runs the pointer form on a fresh StatusTexts.
StatusTexts FormatStatus(const DeviceStatus& status, int model)
{
    StatusTexts out;
    FormatStatus(&status, model, out);
    return out;
}
