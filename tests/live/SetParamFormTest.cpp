#include "live/SetParamForm.h"

#include "model/DeviceModel.h"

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
    EXPECT_EQ(+block.AlarmLow, 400);
    EXPECT_EQ(+block.AlarmHigh, 1400);
    EXPECT_EQ(block.UnitFlags & 0x0F, 1);
    EXPECT_EQ(TemperatureMaximum(1), 176);

    // A stored -20 degrees shows -20 and goes back unchanged.
    block = DefaultBlock(DeviceLQ310);
    block.AlarmLow = 200;
    LoadForm(block, DeviceLQ310, form);
    EXPECT_EQ(form.tempLow, -20);
    PackForm(form, DeviceLQ310, 0, block);
    EXPECT_EQ(+block.AlarmLow, 200);
}

TEST(SetParamForm, LoadedValuesAreKeptInRange)
{
    TestParam block = DefaultBlock(DeviceLQ6000);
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

    for (const char* typed : {"0", "abc", ""}) {
        form.totalRecText = typed;
        PackForm(form, DeviceLQ6000, 0, block);
        EXPECT_EQ(+block.TotalRec, 1) << typed;
    }
}

TEST(SetParamForm, FlowParametersTruncateLikeTheInstrument)
{
    TestParam block = DefaultBlock(DeviceLQ4720);
    SetParamForm form;
    LoadForm(block, DeviceLQ4720, form);
    form.flowA = 1.5f;
    form.flowB = -0.5f;
    form.flowC = 1.9999f;
    PackForm(form, DeviceLQ4720, 0, block);
    EXPECT_EQ(+block.FlowParamA, 1500);
    EXPECT_EQ(GetFlowParams(&block).C, 1.999f);
    LoadForm(block, DeviceLQ4720, form);
    EXPECT_FLOAT_EQ(form.flowA, 1.5f);
    EXPECT_FLOAT_EQ(form.flowB, -0.5f);
}

TEST(SetParamForm, SoundLevelMeterPacking)
{
    TestParam block = DefaultBlock(DeviceLQ535);
    SetParamForm form;
    LoadForm(block, DeviceLQ535, form);
    form.noiseLevel = 1;
    form.sampleLevel = 1;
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
    EXPECT_FALSE(ReadFormFields({{1022, u" 7 "}, {1245, u"1.5"}, {1037, u"-40"}}, form));
    EXPECT_EQ(form.address, 7u);
    EXPECT_FLOAT_EQ(form.flowA, 1.5f);
    EXPECT_EQ(form.tempHigh, -40);
}

} // namespace
