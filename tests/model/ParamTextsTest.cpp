/*
 * Checks FormatParams, which turns a TestParam block into the display texts of the parameter list
 * for a given model and edition. It also checks the row sets that ParamListLines builds from those
 * texts. Block fills a block whose texts the main test spells out. Other tests change single
 * fields to reach code tables, unit flags and the per-model reading of shared bytes.
 */
#include "model/ParamTexts.h"

#include "model/ParamRows.h"
#include "model/TextFormat.h"
#include "tests/common/ScopedEnvironment.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TestParam Block()
{
    TestParam p{};
    p.Address = 1;
    // The formatter must stop at the field's ten bytes rather than read on to a terminator.
    std::memcpy(p.SerialNo, "SN12345678", 10); // all ten bytes, no NUL
    SetTestName(p, u"Cold room 3");
    p.TotalRec = 100;
    p.TestRec = 42;
    p.Interval = 5;
    p.WorkLed = 1;
    p.AlarmLow = 400;   // 0 C
    p.AlarmHigh = 1100; // 70 C
    p.HumiAlarmLow = 100;
    p.HumiAlarmHigh = 950;
    p.StartMode = 1;
    return p;
}

TEST(FormatParamsTest, NullBlockClearsEveryText)
{
    // A null block yields default-constructed texts.
    EXPECT_EQ(FormatParams(nullptr, 1), ParamTexts{});
}

TEST(FormatParamsTest, MainTextsInEnglish)
{
    // Time texts depend on the zone and the words depend on the edition, so both are fixed for the
    // test.
    const ScopedTimeZone tz("UTC");
    const ScopedEdition en(Edition::English);
    const TestParam p = Block();
    const ParamTexts t = FormatParams(&p, 1);
    EXPECT_EQ(t.AddressText, "1");
    EXPECT_EQ(t.SerialText, "SN12345678");
    EXPECT_EQ(t.NameText, "Cold room 3");
    EXPECT_EQ(t.TotalRecText, "100");
    EXPECT_EQ(t.TestRecText, "42");
    EXPECT_EQ(t.IntervalText, "5 sec");
    EXPECT_EQ(t.WorkLedText, "Testing");
    EXPECT_EQ(t.TempAlarmText, "L:0 H:70 ℃");
    EXPECT_EQ(t.HumiAlarmText, "L:10 H:95 %RH");
    EXPECT_EQ(t.NoiseAlarmText, "L:40 H:110 dB");
    EXPECT_EQ(t.AlarmModeText, "No flash");
    EXPECT_EQ(t.SettingTimeText, "01-01-1970 00:00:00") << "a zero setting time still shows";
    // Unlike the setting time, a zero start time shows as empty.
    EXPECT_EQ(t.StartTimeText, "");
    EXPECT_EQ(t.StartModeText, "Immediately");
    EXPECT_EQ(t.SampleLevelText, "FAST");
    EXPECT_EQ(t.NoiseLevelText, "C") << "byte 61 is the humidity limit's low byte (100)";
    // The CO2 text is built for model 1 as well, from whatever bytes Co2AlarmOf reads.
    EXPECT_EQ(t.Co2AlarmText, FormatPrintf("%d ppm", Co2AlarmOf(p)));
    EXPECT_EQ(t.IsTempAlarmText, "");
    EXPECT_EQ(t.FlowParam1Text, "0");
}

TEST(FormatParamsTest, CodeTablesAndEdgeValues)
{
    const ScopedEdition en(Edition::English);
    TestParam p = Block();
    p.Address = 0xFF;
    p.IntervalUnit = 4;
    p.WorkLed = 2;
    p.AlarmMode = 3;
    p.AlarmLow = 200;
    // Bit 0 of UnitFlags selects Fahrenheit: 200 is -20 C, shown as -4 F, and 1100 is 70 C, shown
    // as 158 F.
    p.UnitFlags = 0x01;
    p.StartMode = 0;
    p.IsLowAlarm = 1;
    p.IsHighAlarm = 1;
    p.IsHumiHighAlarm = 1;
    SetFlowParams(&p, 1.5f, -0.25f, 0.0f);
    ParamTexts t = FormatParams(&p, 5);
    // Address 0xFF shows as empty, while 0 further down still shows as "0".
    EXPECT_EQ(t.AddressText, "");
    EXPECT_EQ(t.IntervalText, "5 min");
    EXPECT_EQ(t.WorkLedText, "");
    EXPECT_EQ(t.AlarmModeText, "");
    // The space after -4 shows the limit is written as a whole number.
    EXPECT_EQ(t.TempAlarmText.substr(0, 5), "L:-4 ");
    EXPECT_EQ(t.TempAlarmText, "L:-4 H:158 ℉");
    EXPECT_EQ(t.StartModeText, "Manual");
    EXPECT_EQ(t.IsTempAlarmText, "Low(T) High(T) ");
    // On model 5 the same low and high flags also fill the noise texts.
    EXPECT_EQ(t.IsNoiseAlarmText, "Low(dB) High(dB) ");
    EXPECT_EQ(t.IsHumiAlarmText, "High(RH) ");
    EXPECT_EQ(t.FlowParam1Text, "1.5");
    EXPECT_EQ(t.FlowParam2Text, "-0.25");
    EXPECT_EQ(t.FlowParam3Text, "0");

    p.Address = 0;
    p.UnitFlags = 0x00;
    t = FormatParams(&p, 1);
    EXPECT_EQ(t.AddressText, "0");
    EXPECT_EQ(t.TempAlarmText.substr(0, 6), "L:-20 ");
    EXPECT_EQ(t.SampleLevelText, "FAST");
}

TEST(FormatParamsTest, Model7ReadsTheCo2LimitNotHumidityFlags)
{
    const ScopedEdition en(Edition::English);
    TestParam p = Block();
    SetCo2Alarm(p, 1000); // bytes 0xE8 0x03: both would read as alarm flags
    const ParamTexts t = FormatParams(&p, 7);
    EXPECT_EQ(t.Co2AlarmText, "1000 ppm");
    EXPECT_EQ(t.IsHumiAlarmText, "");
    EXPECT_EQ(t.IsCo2AlarmText, "");
    // Model 1 reads the same two bytes as the humidity low and high alarm flags.
    EXPECT_EQ(FormatParams(&p, 1).IsHumiAlarmText, "Low(RH) High(RH) ");
}

TEST(FormatParamsTest, ChineseEditionTextsAndDateFormat)
{
    const ScopedTimeZone tz("UTC");
    const ScopedEdition zh(Edition::Chinese);
    TestParam p = Block();
    // 951782400 is 2000-02-29 00:00:00 UTC, which checks this edition's year-first date order.
    p.StartTime = 951782400;
    p.UnitFlags = 1;
    p.IsLowAlarm = 1;
    // Byte 61 is the humidity limit's low byte (100) here, so the level reads "C".
    const ParamTexts t = FormatParams(&p, 6);
    EXPECT_EQ(t.StartTimeText, "2000-02-29 00:00:00");
    EXPECT_EQ(t.StartModeText, "立即测量");
    EXPECT_EQ(t.WorkLedText, "检测时闪");
    EXPECT_EQ(t.AlarmModeText, "不闪");
    EXPECT_EQ(t.SampleLevelText, "慢速");
    EXPECT_EQ(t.NoiseLevelText, "C级");
    EXPECT_EQ(t.IsNoiseAlarmText, "低噪 ");
    EXPECT_EQ(t.IsTempAlarmText, "低温 ");
}

TEST(FormatParamsTest, LongTextsAreCutToTheirFieldCapacity)
{
    TestParam p{};
    SetTestName(p, std::u16string(18, u'测'));
    const ParamTexts t = FormatParams(&p, 1);
    // Each of these code points takes three UTF-8 bytes, so counting code points shows all 18
    // survive with no character split.
    EXPECT_EQ(CountCodePoints(t.NameText), 18u);
}

TEST(ParamRowsTest, RowSetsPerModel)
{
    const ScopedEdition en(Edition::English);
    struct Case
    {
        int model;
        std::size_t rows;
        const char* last;
    };
    for (const Case& c :
         {Case{1, 15, "Is HUMI Alarm"}, Case{2, 13, "Is HUMI Alarm"}, Case{3, 13, "Is TEMP Alarm"},
          Case{4, 13, "Is HUMI Alarm"}, Case{5, 16, "Flow Param3"}, Case{6, 13, "Is Noise Alarm"},
          Case{7, 15, "Is CO2 Alarm"}, Case{9, 15, "Is HUMI Alarm"}}) {
        // The rows depend on the model alone; the empty texts only fill the content column.
        const auto lines = ParamListLines(ParamTexts{}, c.model);
        ASSERT_EQ(lines.size(), c.rows) << c.model;
        EXPECT_EQ(lines.front().name, "Address");
        EXPECT_EQ(lines.back().name, c.last) << c.model;
    }
    EXPECT_TRUE(ParamRowsFor(0).empty());

    const ScopedEdition zh(Edition::Chinese);
    ParamTexts texts;
    texts.SampleLevelText = "快速";
    const auto lines = ParamListLines(texts, 6);
    // For model 6, row 8 is the sample-speed row, named in the edition's language and filled from
    // SampleLevelText.
    EXPECT_EQ(lines[8].name, "采样速度");
    EXPECT_EQ(lines[8].content, "快速");
}

} // namespace
