/*
 * Turns one raw parameter block into the display strings of ParamTexts. Counts and limits are
 * printed as integers, coded bytes become words of the current edition through Text lookups, and
 * times become local-time strings. FormatParams fills every field from the block and the model
 * code. WithIsoTimes then replaces only the two time texts on a copy, so callers format first and
 * convert after.
 */
#include "model/ParamTexts.h"

#include "model/ModelTable.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/VisibleText.h"

namespace {

std::string_view IntervalUnitWord(std::uint8_t unit)
{
    // Indexed by IntervalUnit (0 s, 1 min, 2 h). The modulo keeps any other byte inside the table,
    // so 3 shows as seconds and 4 as minutes.
    static constexpr TextId kWords[] = {TextId::IntervalSec, TextId::IntervalMin,
                                        TextId::IntervalHour};
    return Text(kWords[unit % 3]);
}

std::string_view WorkLedWord(std::uint8_t code)
{
    // Only the listed codes have a word. Any other code gives an empty view, which leaves
    // WorkLedText empty.
    switch (code) {
    case 0:
        return Text(TextId::WorkLedNoFlash);
    case 1:
        return Text(TextId::WorkLedTesting);
    case 5:
        return Text(TextId::WorkLedEvery5s);
    case 10:
        return Text(TextId::WorkLedEvery10s);
    case 20:
        return Text(TextId::WorkLedEvery20s);
    case 30:
        return Text(TextId::WorkLedEvery30s);
    case 60:
        return Text(TextId::WorkLedEvery60s);
    default:
        return {};
    }
}

std::string_view AlarmModeWord(std::uint8_t mode)
{
    // Modes above 2 give an empty view, so AlarmModeText stays empty for them.
    switch (mode) {
    case 0:
        return Text(TextId::AlarmModeNoFlash);
    case 1:
        return Text(TextId::AlarmModeSlowFlash);
    case 2:
        return Text(TextId::AlarmModeFastFlash);
    default:
        return {};
    }
}

std::string LimitsText(float low, float high, std::string_view unit)
{
    // Both limits are rounded to whole numbers before printing. %.*s takes the unit's length
    // because a string_view need not end in NUL. Limits 18.5 and 30.2 with unit word u give "L:19
    // H:30 u".
    return FormatPrintf("L:%d H:%d %.*s", RoundHalfUp(low), RoundHalfUp(high),
                        static_cast<int>(unit.size()), unit.data());
}

std::string AlarmWords(bool low, TextId lowWord, bool high, TextId highWord)
{
    // Joins the two words with no separator, low word first. With neither flag set the result is
    // an empty string.
    std::string words;
    if (low) {
        words += Text(lowWord);
    }
    if (high) {
        words += Text(highWord);
    }
    return words;
}

std::string TimeText(std::uint32_t seconds)
{
    // Uses the same edition format and the same width of 21 as the status clock.
    return FitText(FormatLocalTime(seconds, Text(TextId::StatusTimeFormat)), 21);
}

} // namespace

ParamTexts FormatParams(const TestParam* block, int model)
{
    ParamTexts t;
    // A null block returns the default-constructed texts, all empty.
    if (block == nullptr) {
        return t;
    }
    const TestParam& p = *block;
    // 0xFF marks no address, so AddressText stays empty in that case.
    if (p.Address != 0xFF) {
        t.AddressText = FormatPrintf("%d", static_cast<int>(p.Address));
    }
    // Every window, report and terminal shows these two as they come from here.
    t.SerialText = VisibleText(BytesToUtf8(p.SerialNo, sizeof p.SerialNo));
    // TestNameOf stops at the first zero UTF-16 unit; the units are converted to UTF-8 before
    // VisibleText.
    const std::u16string name = TestNameOf(p);
    t.NameText = VisibleText(Utf16ToUtf8(name.data(), name.size()));
    t.TotalRecText = FormatPrintf("%d", static_cast<int>(p.TotalRec));
    t.TestRecText = FormatPrintf("%d", static_cast<int>(p.TestRec));
    const std::string_view unit = IntervalUnitWord(p.IntervalUnit);
    t.IntervalText = FitText(FormatPrintf("%d %.*s", static_cast<int>(p.Interval),
                                          static_cast<int>(unit.size()), unit.data()),
                             20);
    t.WorkLedText = WorkLedWord(p.WorkLed);

    // GetTempAlarmLimits has already converted to Fahrenheit when the run's unit flag asks for it,
    // and its unit field picks the matching unit word.
    const TempAlarmLimits temp = GetTempAlarmLimits(p);
    t.TempAlarmText =
        FitText(LimitsText(temp.low, temp.high,
                           Text(temp.unit == 1 ? TextId::UnitFahrenheit : TextId::UnitCelsius)),
                30);
    t.HumiAlarmText =
        FitText(LimitsText(TenthsFromRaw(p.HumiAlarmLow), TenthsFromRaw(p.HumiAlarmHigh),
                           Text(TextId::UnitPercentRH)),
                30);
    t.NoiseAlarmText = FitText(LimitsText(TenthsFromRaw(p.AlarmLow), TenthsFromRaw(p.AlarmHigh),
                                          Text(TextId::UnitDecibel)),
                               30);
    const std::string_view ppm = Text(TextId::UnitPpm);
    t.Co2AlarmText = FormatPrintf("%d %.*s", static_cast<int>(Co2AlarmOf(p)),
                                  static_cast<int>(ppm.size()), ppm.data());
    // Any nonzero UnitFlags counts as the slow level.
    t.SampleLevelText = Text(p.UnitFlags == 0 ? TextId::SampleLevelFast : TextId::SampleLevelSlow);
    // Byte 61 is read for every model; on models other than 6 it is the low byte of HumiAlarmLow.
    t.NoiseLevelText = Text(NoiseLevelOf(p) == 0 ? TextId::NoiseLevelA : TextId::NoiseLevelC);

    t.AlarmModeText = AlarmModeWord(p.AlarmMode);
    t.SettingTimeText = TimeText(p.SettingTime);
    // A zero start time leaves StartTimeText empty rather than showing time zero.
    if (p.StartTime != 0) {
        t.StartTimeText = TimeText(p.StartTime);
    }
    t.StartModeText = Text(p.StartMode != 0 ? TextId::StartImmediately : TextId::StartManual);

    // Noise and temperature texts are built from the same IsLowAlarm and IsHighAlarm bytes; only
    // the words differ.
    t.IsNoiseAlarmText =
        AlarmWords(p.IsLowAlarm, TextId::AlarmWordLowDb, p.IsHighAlarm, TextId::AlarmWordHighDb);
    t.IsTempAlarmText =
        AlarmWords(p.IsLowAlarm, TextId::AlarmWordLowT, p.IsHighAlarm, TextId::AlarmWordHighT);
    // The CO2 limit sits where the humidity alarm flags would be.
    if (!HasCo2Limit(model)) {
        t.IsHumiAlarmText = AlarmWords(p.IsHumiLowAlarm, TextId::AlarmWordLowRH, p.IsHumiHighAlarm,
                                       TextId::AlarmWordHighRH);
    }

    // GetFlowParams scales the packed flow words back to decimals (A and C by 1000, B by 10000)
    // before FormatGeneral prints them.
    const FlowParams flow = GetFlowParams(&p);
    t.FlowParam1Text = FormatGeneral(flow.A);
    t.FlowParam2Text = FormatGeneral(flow.B);
    t.FlowParam3Text = FormatGeneral(flow.C);
    return t;
}

ParamTexts WithIsoTimes(ParamTexts texts, const TestParam& block, bool withOffset)
{
    // The choice of ISO form is made once per call, so the setting time and the start time always
    // come out in the same form.
    const auto iso = [withOffset](std::uint32_t seconds) {
        return withOffset ? IsoLocalTimeWithOffset(seconds) : IsoLocalTimeText(seconds);
    };
    texts.SettingTimeText = iso(block.SettingTime);
    // Same zero rule as FormatParams: an unset start time keeps whatever text it had, which is
    // empty when the texts came from FormatParams.
    if (block.StartTime != 0) {
        texts.StartTimeText = iso(block.StartTime);
    }
    return texts;
}
