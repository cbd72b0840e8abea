/*
 * Tests the widget-free form behind the parameter dialog. `LoadForm` fills a `SetParamForm` from a
 * block and `PackForm` writes it back with a time zone bias. `ReadFormFields` parses typed texts
 * keyed by control id, and `CheckForm` applies the range and ordering rules OK uses.
 * `FormErrorText` puts the field's label before the message. The helpers for run duration, flow
 * decimals, temperature conversion and storable characters are checked with traced numbers.
 */
#include "live/SetParamForm.h"

#include "model/DeviceModel.h"
#include "model/Texts.h"
#include "tests/common/ScopedEnvironment.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(SetParamForm, DefaultsOfANewInstrument)
{
    SetParamForm form;
    LoadForm(DefaultBlock(DeviceLQ310), DeviceLQ310, form);
    EXPECT_EQ(form.address, 1u);
    EXPECT_EQ(form.totalRecText, "100");
    EXPECT_EQ(form.interval, 5u);
    EXPECT_EQ(form.intervalUnit, 0);
    // `workLed` is an index into `WorkLedCodes()`, and a new instrument's code there is 1.
    EXPECT_EQ(WorkLedCodes()[static_cast<std::size_t>(form.workLed)], 1);
    EXPECT_EQ(form.tempLow, 0);
    EXPECT_EQ(form.tempHigh, 70);
    EXPECT_EQ(form.humiLow, 10);
    EXPECT_EQ(form.humiHigh, 95);
    EXPECT_EQ(RunDurationText(100, 5, 0), "8Minutes 20Seconds ");

    SetParamForm sound;
    LoadForm(DefaultBlock(DeviceLQ535), DeviceLQ535, sound);
    EXPECT_EQ(sound.noiseLow, 30);
    EXPECT_EQ(sound.noiseHigh, 130);
}

TEST(SetParamForm, RunDurationParts)
{
    // Count times interval in the given unit (0 s, 1 min, 2 h), with empty parts left out. 32512 ×
    // 24 h is 32512 days. 100 × 90 min is 150 h, or 6 days 6 hours. 3661 s is 1 h 1 min 1 s.
    EXPECT_EQ(RunDurationText(32512, 24, 2), "32512Days ");
    EXPECT_EQ(RunDurationText(0, 5, 0), "");
    EXPECT_EQ(RunDurationText(100, 90, 1), "6Days 6Hours ");
    EXPECT_EQ(RunDurationText(1, 3661, 0), "1Hours 1Minutes 1Seconds ");
}

TEST(SetParamForm, FahrenheitLimitsAreSentInCelsius)
{
    TestParam block = DefaultBlock(DeviceLQ310);
    SetParamForm form;
    LoadForm(block, DeviceLQ310, form);
    form.tempUnit = 1;
    form.tempLow = 32;
    form.tempHigh = 212;
    PackForm(form, DeviceLQ310, 0, block);
    // 32 °F is 0 °C, giving (0 + 40) * 10 = 400. 212 °F is 100 °C, giving 1400. `PackForm`
    // converts without range checks, which are left to `CheckForm`. The unit goes into the low
    // four bits of `UnitFlags`.
    EXPECT_EQ(+block.AlarmLow, 400);
    EXPECT_EQ(+block.AlarmHigh, 1400);
    EXPECT_EQ(block.UnitFlags & 0x0F, 1);
    EXPECT_EQ(TemperatureMaximum(1), 176);

    // A stored -20 degrees shows -20 and goes back unchanged.
    block = DefaultBlock(DeviceLQ310);
    // 200 decodes as 200 / 10 - 40 = -20 °C.
    block.AlarmLow = 200;
    LoadForm(block, DeviceLQ310, form);
    EXPECT_EQ(form.tempLow, -20);
    PackForm(form, DeviceLQ310, 0, block);
    EXPECT_EQ(+block.AlarmLow, 200);
}

TEST(SetParamForm, LoadedValuesAreKeptInRange)
{
    TestParam block = DefaultBlock(DeviceLQ6000);
    // The LQ6000's record maximum is 12700, so 60000 is shown as 12700 and packed back as 12700.
    block.SettingTime = 1;
    block.TotalRec = 60000;
    block.Address = 0;
    SetParamForm form;
    LoadForm(block, DeviceLQ6000, form);
    EXPECT_EQ(form.totalRecText, "12700");
    EXPECT_EQ(form.address, 1u);
    block.Address = 255;
    LoadForm(block, DeviceLQ6000, form);
    EXPECT_EQ(form.address, 254u);
    PackForm(form, DeviceLQ6000, 0, block);
    EXPECT_EQ(+block.TotalRec, 12700);
    EXPECT_EQ(+block.SettingTime, 1u);

    // A typed count of zero, a non-number or an empty text packs as 1 record.
    for (const char* typed : {"0", "abc", ""}) {
        form.totalRecText = typed;
        PackForm(form, DeviceLQ6000, 0, block);
        EXPECT_EQ(+block.TotalRec, 1) << typed;
    }
}

TEST(SetParamForm, FlowParametersTruncateTheTypedDecimal)
{
    struct Case
    {
        std::u16string text;
        int decimals;
        std::optional<long long> units;
    };
    // Units of 10^-decimals, cut toward zero. At 3 decimals, 1.9999 gives 1999 and -0.0001 gives
    // 0. Surrounding spaces, a plus sign, a leading dot and an exponent are accepted. A second
    // dot, letters, an empty text and an exponent with no digits give no value.
    const Case cases[] = {
        {u"1.9999", 3, 1999}, {u"1.234", 3, 1234}, {u"-1.9999", 3, -1999}, {u" 1.5 ", 4, 15000},
        {u"1e-3", 3, 1},      {u".5", 3, 500},     {u"-0.0001", 3, 0},     {u"+2", 3, 2000},
        {u"1.2.3", 3, {}},    {u"abc", 3, {}},     {u"", 3, {}},           {u"1e", 3, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncatedDecimal(c.text, c.decimals), c.units)
            << std::string(c.text.begin(), c.text.end());
    }
    // The reverse drops trailing zeros: 1500 at 3 decimals is 1.5 and -5000 at 4 decimals is -0.5.
    EXPECT_EQ(FlowText(1500, 3), "1.5");
    EXPECT_EQ(FlowText(-5000, 4), "-0.5");
    EXPECT_EQ(FlowText(0, 3), "0");
    EXPECT_EQ(FlowText(-99999, 3), "-99.999");
}

// What the dialog shows of a stored coefficient reads back as the same
// stored value, for every value the instrument can hold.
TEST(SetParamForm, EveryFlowCoefficientSurvivesARoundTrip)
{
    const TestParam start = DefaultBlock(DeviceLQ4720);
    int changedA = 0;
    int changedBC = 0;
    // 199 999 passes. A is clamped to ±9999, the range the form's A takes, while B and C take the
    // full range with opposite signs. Each value is loaded, shown as text, read back as typed and
    // packed into a fresh block. The counters must stay zero.
    for (int units = -99999; units <= 99999; ++units) {
        TestParam block = start;
        SetParamForm form;
        LoadForm(block, DeviceLQ4720, form);
        form.flowA = std::clamp(units, -9999, 9999);
        form.flowB = units;
        form.flowC = -units;
        PackForm(form, DeviceLQ4720, 0, block);
        LoadForm(block, DeviceLQ4720, form);
        const auto shown = [](std::int32_t v, int d) {
            const std::string t = FlowText(v, d);
            return std::u16string(t.begin(), t.end());
        };
        ASSERT_FALSE(ReadFormFields({{1245, shown(form.flowA, kFlowDecimalsA)},
                                     {1246, shown(form.flowB, kFlowDecimalsB)},
                                     {1247, shown(form.flowC, kFlowDecimalsC)}},
                                    form));
        TestParam again = start;
        PackForm(form, DeviceLQ4720, 0, again);
        changedA += again.FlowParamA != block.FlowParamA ? 1 : 0;
        changedBC +=
            (again.FlowParamB != block.FlowParamB || again.FlowParamC != block.FlowParamC ||
             again.FlowParamHi != block.FlowParamHi)
                ? 1
                : 0;
        if (units >= -9999 && units <= 9999) {
            EXPECT_EQ(+again.FlowParamA, units);
        }
    }
    EXPECT_EQ(changedA, 0);
    EXPECT_EQ(changedBC, 0);
    // The default block's coefficient A decodes to 0.
    EXPECT_EQ(GetFlowParams(&start).A, 0.0f);
}

TEST(SetParamForm, SoundLevelMeterPacking)
{
    TestParam block = DefaultBlock(DeviceLQ535);
    SetParamForm form;
    LoadForm(block, DeviceLQ535, form);
    form.noiseLevel = 1;
    form.sampleLevel = 1;
    // The noise limits are stored times ten with no offset, so 30 and 130 become 300 and 1300,
    // unlike the temperature's +40. The bias -480 is written to `TzBias`.
    PackForm(form, DeviceLQ535, -480, block);
    EXPECT_EQ(+block.AlarmLow, 300);
    EXPECT_EQ(+block.AlarmHigh, 1300);
    EXPECT_EQ(NoiseLevelOf(block), 1);
    EXPECT_EQ(block.UnitFlags, 1);
    EXPECT_EQ(+block.TzBias, -480);
}

TEST(SetParamForm, FormChecksGiveThePlatformMessages)
{
    struct Case
    {
        int id;
        std::u16string text;
        std::string message;
    };
    // `ReadFormFields` returns the bare message without the field label. Address is 1..254, noise
    // 0..150, humidity 0..100 and CO2 1..9999. B's limit at 4 decimals is ±9.9999 and C's at 3 is
    // ±99.999. The serial holds 10 characters.
    const Case cases[] = {
        {1022, u"0", "Enter an integer between 1 and 254."},
        {1022, u"-3", "Enter a positive integer."},
        {1035, u"x", "Enter a positive integer."},
        {1036, u"1.5", "Enter an integer."},
        {2001, u"151", "Enter an integer between 0 and 150."},
        {1240, u"101", "Enter an integer between 0 and 100."},
        {1092, u"0", "Enter an integer between 1 and 9999."},
        {1245, u"abc", "Enter a number."},
        {1246, u"10", "Enter a number between -9.9999 and 9.9999."},
        {1247, u"-100", "Enter a number between -99.999 and 99.999."},
        {1023, u"12345678901", "Enter no more than 10 characters."},
    };
    for (const Case& c : cases) {
        SetParamForm form;
        const auto error = ReadFormFields({{c.id, c.text}}, form);
        ASSERT_TRUE(error.has_value()) << c.id;
        EXPECT_EQ(error->id, c.id);
        EXPECT_EQ(error->message, c.message);
    }
    SetParamForm form;
    // Spaces around the address are ignored. Flow A "1.5" becomes 1500 units, and -40 is a valid
    // high limit on its own.
    EXPECT_FALSE(ReadFormFields({{1022, u" 7 "}, {1245, u"1.5"}, {1037, u"-40"}}, form));
    EXPECT_EQ(form.address, 7u);
    EXPECT_EQ(form.flowA, 1500);
    EXPECT_EQ(form.tempHigh, -40);
}

// OK refuses every value the instrument would store as something else and
// says which field is wrong.
TEST(SetParamForm, OkNamesTheFieldTheInstrumentCannotStore)
{
    const ScopedEdition en(Edition::English);
    struct Case
    {
        int type;
        std::function<void(SetParamForm&)> change;
        std::vector<FormField> fields;
        int id;
        std::string text;
    };
    // Leaves the form as loaded, for cases where only the typed fields matter.
    const auto none = [](SetParamForm&) {};
    const Case cases[] = {
        {DeviceLQ310, none, {{1035, u"300"}}, 1035, "Interval: Enter an integer between 1 and 60."},
        {DeviceLQ310,
         [](SetParamForm& f) { f.intervalUnit = 2; },
         {{1035, u"25"}},
         1035,
         "Interval: Enter an integer between 1 and 24."},
        {DeviceLQ310, none, {{1035, u"0"}}, 1035, "Interval: Enter an integer between 1 and 60."},
        {DeviceLQ310,
         none,
         {{1036, u"-41"}},
         1036,
         "Low temperature alarm: Enter an integer between -40 and 80."},
        {DeviceLQ310,
         [](SetParamForm& f) { f.tempUnit = 1; },
         {{1037, u"177"}},
         1037,
         "High temperature alarm: Enter an integer between -40 and 176."},
        {DeviceLQ310,
         [](SetParamForm& f) { f.totalRecText = "99999"; },
         {},
         1116,
         "Total records: Enter an integer between 1 and 21000."},
        {DeviceLQ6000,
         [](SetParamForm& f) { f.totalRecText = "12701"; },
         {},
         1116,
         "Total records: Enter an integer between 1 and 12700."},
        {DeviceLQ310,
         [](SetParamForm& f) { f.totalRecText = "12abc"; },
         {},
         1116,
         "Total records: Enter an integer between 1 and 21000."},
        {DeviceLQ310,
         none,
         {{1036, u"40"}, {1037, u"10"}},
         1036,
         "Low temperature alarm: The low limit must be below the high limit."},
        {DeviceLQ310,
         none,
         {{1240, u"50"}, {1241, u"50"}},
         1240,
         "Low humidity alarm: The low limit must be below the high limit."},
        {DeviceLQ535,
         none,
         {{2001, u"80"}, {2002, u"60"}},
         2001,
         "Low noise alarm: The low limit must be below the high limit."},
        {DeviceLQ6000,
         none,
         {{1092, u"10000"}},
         1092,
         "CO2 alarm: Enter an integer between 1 and 9999."},
        {DeviceLQ310, none, {{1022, u"255"}}, 1022, "Address: Enter an integer between 1 and 254."},
        {DeviceLQ310,
         none,
         {{1023, u"Ω-12345"}},
         1023,
         "Serial number: Contains characters the instrument cannot store."},
        {DeviceLQ310,
         none,
         {{1047, u"Run \U0001F600"}},
         1047,
         "Test name: Contains characters the instrument cannot store."},
    };
    // Parses the typed fields first and runs `CheckForm` only if they pass, the order OK follows.
    // Either step's error must name the expected control. `FormErrorText` adds the field's label.
    for (const Case& c : cases) {
        SetParamForm form;
        LoadForm(DefaultBlock(c.type), c.type, form);
        c.change(form);
        std::optional<FormError> error = ReadFormFields(c.fields, form);
        if (!error) {
            error = CheckForm(form, c.type);
        }
        ASSERT_TRUE(error.has_value()) << c.text;
        EXPECT_EQ(error->id, c.id) << c.text;
        EXPECT_EQ(FormErrorText(*error), c.text);
    }

    // Limits of groups a model does not show are not compared: the sound
    // level meter has no temperature or humidity limits.
    SetParamForm sound;
    LoadForm(DefaultBlock(DeviceLQ535), DeviceLQ535, sound);
    // Equal limits would be refused for a model that shows these groups.
    sound.tempLow = sound.tempHigh = sound.humiLow = sound.humiHigh = 0;
    EXPECT_FALSE(CheckForm(sound, DeviceLQ535));
    SetParamForm fine;
    LoadForm(DefaultBlock(DeviceLQ310), DeviceLQ310, fine);
    // "é" is storable in the serial, and the eight characters fit in 10.
    EXPECT_FALSE(ReadFormFields({{1035, u"60"}, {1023, u"A-1308 é"}, {1047, u"冷库 3"}}, fine));
    EXPECT_FALSE(CheckForm(fine, DeviceLQ310));
}

TEST(SetParamForm, StorableCharactersFollowTheBlockEncoding)
{
    // The serial drops these Chinese characters, while the test name keeps them. The test name
    // drops a tab and an emoji. "é" is storable in the serial but '\x85' is not.
    EXPECT_EQ(StorablePart(u"Ω-12345", StoredText::Serial), u"-12345");
    EXPECT_EQ(StorablePart(u"测试AB", StoredText::Serial), u"AB");
    EXPECT_EQ(StorablePart(u"测试AB", StoredText::TestName), u"测试AB");
    EXPECT_EQ(StorablePart(u"a\tb\U0001F600c", StoredText::TestName), u"abc");
    EXPECT_TRUE(IsStorable(u'é', StoredText::Serial));
    EXPECT_FALSE(IsStorable(u'\x85', StoredText::Serial));
    // These capacities are what the dialog's hints count down from: 10 for the serial, 18 for the
    // test name.
    EXPECT_EQ(StoredCapacity(StoredText::Serial), 10u);
    EXPECT_EQ(StoredCapacity(StoredText::TestName), 18u);

    // What is kept comes back from the block as it went in.
    TestParam block = DefaultBlock(DeviceLQ310);
    SetParamForm form;
    LoadForm(block, DeviceLQ310, form);
    form.serial = u"é-12345";
    form.testName = u"冷库 3";
    PackForm(form, DeviceLQ310, 0, block);
    SetParamForm back;
    LoadForm(block, DeviceLQ310, back);
    EXPECT_EQ(back.serial, form.serial);
    EXPECT_EQ(back.testName, form.testName);
}

TEST(SetParamForm, TemperatureLimitsConvertBetweenUnits)
{
    // Called as (value, from unit, to unit) and returns whole numbers. 33 °F is 0.56 °C, which
    // comes out as 1, so the result is rounded, not cut. -40 is the same in both units, and equal
    // units return the value unchanged.
    EXPECT_EQ(ConvertTemperature(-10, 0, 1), 14);
    EXPECT_EQ(ConvertTemperature(40, 0, 1), 104);
    EXPECT_EQ(ConvertTemperature(14, 1, 0), -10);
    EXPECT_EQ(ConvertTemperature(104, 1, 0), 40);
    EXPECT_EQ(ConvertTemperature(-40, 0, 1), -40);
    EXPECT_EQ(ConvertTemperature(80, 0, 1), 176);
    EXPECT_EQ(ConvertTemperature(33, 1, 0), 1);
    EXPECT_EQ(ConvertTemperature(25, 1, 1), 25);
}

} // namespace
