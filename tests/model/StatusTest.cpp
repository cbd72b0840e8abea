/*
 * Checks StatusFromDevice and FormatStatus. StatusFromDevice reorders the bytes of a raw 31-byte
 * status block in place according to the model. FormatStatus turns a DeviceStatus into display
 * texts and alarm flags. Status builds a block from a reading and unit flags; each test then sets
 * the fields a model reads and compares rounding, units, alarms and clock texts.
 */
#include "model/DeviceModel.h"
#include "model/DeviceStatus.h"
#include "model/StatusTexts.h"
#include "model/Units.h"
#include "tests/common/ScopedEnvironment.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace {

std::array<std::uint8_t, 31> Pattern()
{
    std::array<std::uint8_t, 31> b{};
    for (std::size_t i = 0; i < b.size(); ++i) {
        // All 31 bytes differ, so SwappedWords cannot mistake untouched bytes for a swap.
        b[i] = static_cast<std::uint8_t>(0x10 + i);
    }
    return b;
}

std::vector<std::size_t> SwappedWords(const std::array<std::uint8_t, 31>& before,
                                      const std::array<std::uint8_t, 31>& after)
{
    std::vector<std::size_t> out;
    // Starts at 4 because bytes 0 to 3 are checked separately as one four-byte word.
    for (std::size_t off = 4; off + 1 < 31; ++off) {
        if (after[off] == before[off + 1] && after[off + 1] == before[off]) {
            out.push_back(off);
        }
    }
    return out;
}

TEST(StatusFromDeviceTest, ConvertsTheWordsOfEachModel)
{
    using V = std::vector<std::size_t>;
    // Offsets of the 16-bit words each model swaps; model 6 converts only four.
    const std::vector<std::pair<int, V>> cases{
        {1, V{4, 6, 8, 10, 12, 14, 16, 23, 25, 27, 29}},
        {5, V{4, 6, 8, 10, 12, 14, 16, 23, 25, 27, 29}},
        {6, V{4, 6, 10, 12}},
        {7, V{4, 6, 8, 10, 12, 14, 16, 23, 25, 27}},
    };
    for (const auto& [model, words] : cases) {
        const auto before = Pattern();
        auto after = before;
        StatusFromDevice(after.data(), model);
        EXPECT_EQ(SwappedWords(before, after), words) << "model " << model;
        // The outer bytes of the first four trade places, as when a 32-bit word is reversed.
        EXPECT_EQ(after[0], before[3]);
        EXPECT_EQ(after[3], before[0]);
        EXPECT_EQ(after[18], before[18]);
    }
}

DeviceStatus Status(std::uint16_t reading, std::uint8_t unitFlags)
{
    DeviceStatus s{};
    s.Reading = reading;
    s.UnitFlags = unitFlags;
    return s;
}

TEST(FormatStatusTest, TemperatureLimitsRoundHalfUpAndConvertToFahrenheit)
{
    struct Case
    {
        std::uint16_t low;
        std::uint8_t flags;
        const char* text;
    };
    // Limits round half up: 205 is -19.5 C, shown as -19, and 605 is 20.5 C, shown as 21. Flag 1
    // turns -20 C into -4 F.
    for (const Case& c :
         {Case{200, 0, "-20"}, Case{205, 0, "-19"}, Case{605, 0, "21"}, Case{200, 1, "-4"}}) {
        DeviceStatus s = Status(600, c.flags);
        s.AlarmLow = c.low;
        s.AlarmHigh = 1100;
        EXPECT_EQ(FormatStatus(s, 1).TempLowText, c.text) << c.low;
    }
    const StatusTexts f = FormatStatus(Status(0x0258, 0x01), 1);
    // 0x0258 is 600, or 20.0 C, shown in Fahrenheit with one decimal.
    EXPECT_EQ(f.TempText, "68.0");
}

TEST(FormatStatusTest, AlarmFlagsCompareTheRoundedLimitWithTheReading)
{
    DeviceStatus s = Status(600, 0); // 20.0 C
    s.AlarmLow = 600;                // 20 -> at the limit counts
    s.AlarmHigh = 1000;
    s.Humi = 500;
    s.HumiAlarmLow = 100;
    // Humidity 500 equals the high limit of 500, so the high alarm is set as well: a limit counts
    // once reached.
    s.HumiAlarmHigh = 500;
    const StatusTexts t = FormatStatus(s, 1);
    EXPECT_EQ(t.TempLowAlarm, 1);
    EXPECT_EQ(t.TempHighAlarm, 0);
    EXPECT_EQ(t.HumiLowAlarm, 0);
    EXPECT_EQ(t.HumiHighAlarm, 1);
    EXPECT_EQ(t.HumiText, "50.0");
}

TEST(FormatStatusTest, TemperatureOnlyModelLeavesHumidityEmpty)
{
    DeviceStatus s = Status(600, 0);
    s.Humi = 500;
    s.HumiAlarmHigh = 100;
    // Model 3 has no humidity channel, so its texts stay empty and its alarm stays unset although
    // the reading exceeds the limit.
    const StatusTexts t = FormatStatus(s, 3);
    EXPECT_EQ(t.TempText, "20.0");
    EXPECT_TRUE(t.HumiText.empty());
    EXPECT_TRUE(t.HumiLowText.empty());
    EXPECT_TRUE(t.HumiHighText.empty());
    EXPECT_EQ(t.HumiHighAlarm, 0);
    EXPECT_TRUE(t.PressText.empty());
}

TEST(FormatStatusTest, PressureUnitsAndDecimals)
{
    struct Case
    {
        int model;
        std::uint8_t flags;
        std::uint16_t press;
        const char* text;
    };
    // 10132 is 1013.2 hPa, also shown as 101.32 kPa, 759.96 mmHg or 14.695 psi; models 4 and 5 map
    // the same flag values to different units.
    for (const Case& c : {Case{5, 0x20, 10132, "759.96"}, Case{5, 0x00, 10132, "101.32"},
                          Case{5, 0x10, 10132, "14.695"}, Case{5, 0x30, 10132, "1013.2"},
                          Case{4, 0x00, 10132, "1013.2"}, Case{4, 0x20, 10132, "14.695"},
                          Case{4, 0x30, 10132, "1013.2"}}) {
        DeviceStatus s = Status(600, c.flags);
        s.Press = c.press;
        EXPECT_EQ(FormatStatus(s, c.model).PressText, c.text) << c.model << " " << int(c.flags);
    }
}

TEST(FormatStatusTest, Model5FlowDiffPAndNoise)
{
    DeviceStatus s = Status(600, 0x40 | 0x30);
    s.Flow = 1234;
    s.DiffP = 150; // 1.50 raw/100, shown x 10 = 15 hPa
    s.Noise = 655;
    StatusTexts t = FormatStatus(s, 5);
    EXPECT_EQ(t.FlowText, "1234");
    EXPECT_EQ(t.DiffPText, "15.0");
    EXPECT_EQ(t.NoiseText, "65.5");
    s.UnitFlags = 0x00;
    t = FormatStatus(s, 5);
    // With these unit bits cleared, flow is shown divided by 1000 and the pressure difference in
    // raw hundredths.
    EXPECT_EQ(t.FlowText, "1.234");
    EXPECT_EQ(t.DiffPText, "1.50");
}

TEST(FormatStatusTest, SoundLevelMeterAndCo2)
{
    DeviceStatus s = Status(655, 0);
    s.AlarmLow = 300;
    s.AlarmHigh = 650;
    // Sets byte 14 of the struct directly; FormatStatus for model 6 reports it as SampleLevel.
    reinterpret_cast<std::uint8_t*>(&s)[14] = 1;
    const StatusTexts n = FormatStatus(s, 6);
    EXPECT_EQ(n.NoiseText, "65.5");
    EXPECT_EQ(n.NoiseLowText, "30");
    EXPECT_EQ(n.NoiseHighText, "65");
    // 65.5 is above the high limit of 65, so the high alarm is set.
    EXPECT_EQ(n.NoiseHighAlarm, 1);
    EXPECT_EQ(n.NoiseLowAlarm, 0);
    EXPECT_EQ(n.SampleLevel, 1);
    EXPECT_TRUE(n.HumiText.empty());

    DeviceStatus c = Status(600, 0);
    c.Press = 800;  // CO2 reading
    c.Noise = 1000; // CO2 limit
    StatusTexts t = FormatStatus(c, 7);
    EXPECT_EQ(t.Co2Text, "800");
    EXPECT_EQ(t.Co2HighText, "1000");
    EXPECT_EQ(t.Co2HighAlarm, 0);
    EXPECT_TRUE(t.PressText.empty());
    c.Press = 1001;
    // One above the limit raises the CO2 alarm.
    EXPECT_EQ(FormatStatus(c, 7).Co2HighAlarm, 1);
}

TEST(FormatStatusTest, ClockTextPerModelAndEdition)
{
    const ScopedTimeZone tz("Asia/Shanghai");
    DeviceStatus s = Status(600, 0);
    s.Clock = 0;
    {
        const ScopedEdition en(Edition::English);
        // Models 1-5 keep UTC: shown in local time (UTC+8).
        EXPECT_EQ(FormatStatus(s, 1).ClockText, "01-01-1970 08:00:00");
        // Models 6 and 7 keep the wall clock: shown as is, never before 1970.
        EXPECT_EQ(FormatStatus(s, 6).ClockText, "01-01-1970 00:00:00");
        s.Clock = 951782400; // 2000-02-29 00:00:00 as wall clock
        EXPECT_EQ(FormatStatus(s, 7).ClockText, "02-29-2000 00:00:00");
    }
    const ScopedEdition zh(Edition::Chinese);
    // The same wall-clock time, in the Chinese edition's year-first order.
    EXPECT_EQ(FormatStatus(s, 7).ClockText, "2000-02-29 00:00:00");
    s.Clock = 0xFFFFFFFF;
    // The clock is read as an unsigned 32-bit value, so the largest value is the last second of
    // 2106-02-07.
    EXPECT_EQ(FormatStatus(s, 6).ClockText, "2106-02-07 06:28:15");
}

TEST(FormatStatusTest, NullStatusLeavesTextsAlone)
{
    StatusTexts t;
    t.TempText = "keep";
    // With a null status the overload leaves the texts already in t as they were.
    FormatStatus(nullptr, 1, t);
    EXPECT_EQ(t.TempText, "keep");
}

} // namespace
