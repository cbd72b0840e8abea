// The chart's data and scales on their own, without a view.
#include "chart/TrendModel.h"

#include <gtest/gtest.h>

namespace {

// Every refused call must leave the earlier two-channel, fifty-point size in place, so a bad
// request never half-applies.
TEST(TrendModel, SetDataSizeRefusesBadCountsAndKeepsEverything)
{
    TrendModel model;
    ASSERT_TRUE(model.SetDataSize(2, 50));
    const struct
    {
        int channels;
        int points;
    } refused[] = {{9, 10}, {0, 10}, {2, -1}};
    // Nine channels, zero channels and a negative point count are each refused; the streamed pair
    // names the case that failed.
    for (const auto& r : refused) {
        EXPECT_FALSE(model.SetDataSize(r.channels, r.points)) << r.channels << "," << r.points;
        EXPECT_EQ(model.ChannelCount(), 2);
        EXPECT_EQ(model.DataSize(), 50);
    }
}

TEST(TrendModel, SetDataSizeCapsAllocatesAndClears)
{
    TrendModel model;
    const int types[3] = {ChartTypeFloat, ChartTypeInt16, ChartTypeInt32};
    ASSERT_TRUE(model.SetDataSize(5, 10, nullptr));
    model.SetXValue(3, 77);
    model.SelectSample(2);
    // This shrinks from five channels to three and asks for 100000 points: the count is capped at
    // 65536, the selected sample goes back to -1 and the X value set at index 3 returns to 0.
    ASSERT_TRUE(model.SetDataSize(3, 100000, types));
    EXPECT_EQ(model.Capacity(), 65536);
    EXPECT_EQ(model.DataSize(), 65536);
    EXPECT_EQ(model.SelectedSample(), -1);
    EXPECT_EQ(model.XValue(3), 0);
    // Index 65537 lies past the 65536-point capacity and still reads 0.
    EXPECT_EQ(model.XValue(65537), 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(model.Channel(c).Allocated());
        EXPECT_TRUE(model.Channel(c).visible);
        EXPECT_EQ(model.Channel(c).type, types[c]);
    }
    // Channels 3 and 4 held data under the first size; after shrinking to three, slots 3 to 7 hold
    // none and read 0.
    for (int c = 3; c < 8; ++c) {
        EXPECT_FALSE(model.Channel(c).Allocated()) << c;
        EXPECT_EQ(model.StoredValue(c, 0), 0.0f);
    }
}

TEST(TrendModel, SelectorsTextsAndClamps)
{
    TrendModel model;
    model.SetDataSize(3, 10);
    model.SelectChannel(2);
    // Index 12 is past the three channels, so the call returns 2, the earlier selection, and the
    // selection falls back to 0.
    EXPECT_EQ(model.SelectChannel(12), 2);
    EXPECT_EQ(model.SelectedChannel(), 0);

    model.SetChannelName(1, "Temperature", "degC");
    // A null unit leaves "degC" as it was, and the twelve-character name keeps only its first ten
    // characters.
    model.SetChannelName(1, "温度温度温度温度温度温度", nullptr);
    EXPECT_EQ(model.Channel(1).name, "温度温度温度温度温度");
    EXPECT_EQ(model.Channel(1).unit, "degC");
    // Channel -1 addresses the X axis, and a unit keeps only eight characters.
    model.SetChannelName(-1, "Time", "seconds-long");
    EXPECT_EQ(model.XAxis().name, "Time");
    EXPECT_EQ(model.XAxis().unit, "seconds-");
    model.SetChannelName(5, "x", "y"); // beyond the channel count: nothing
    EXPECT_EQ(model.Channel(5).name, "");

    // 15 is clamped to 10, and the call returns 0.
    EXPECT_EQ(model.SetNodeTagSize(15), 0);
    EXPECT_EQ(model.Appearance().nodeTag, 10);
    // Scale decimals are clamped to at most 5, and readout decimals to the range 0..8.
    model.SetScaleDecimals(-1, 9);
    EXPECT_EQ(model.XAxis().scaleDecimals, 5);
    model.SetReadoutDecimals(2, -3);
    EXPECT_EQ(model.Channel(2).readoutDecimals, 0);
    model.SetReadoutDecimals(2, 12);
    EXPECT_EQ(model.Channel(2).readoutDecimals, 8);

    // An empty range (5 to 5) and channel 3, one past the last, are both refused, and yMax keeps
    // its 200.
    EXPECT_FALSE(model.SetYRange(1, 5, 5));
    EXPECT_FALSE(model.SetYRange(3, 0, 5));
    EXPECT_FLOAT_EQ(model.Channel(1).yMax, 200.0f);
    EXPECT_FALSE(model.SetXRange(3, 1));
    EXPECT_FALSE(model.SetDefaultYRange(1, 1));
    EXPECT_FLOAT_EQ(model.SetYGridStep(7, 5.0f), -1.0f);
    // A negative minimum span is stored as its size, 3, while the call returns 1.
    EXPECT_FLOAT_EQ(model.SetYMinSpan(0, -3.0f), 1.0f);
    EXPECT_FLOAT_EQ(model.Channel(0).yMinSpan, 3.0f);

    // Colour slots reach past the channel count up to index 7; index 8 returns 0.
    EXPECT_EQ(model.SetChannelColor(7, ChartRgb(1, 2, 3)), ChartRgb(0, 0, 128)); // any slot
    EXPECT_EQ(model.SetChannelColor(8, ChartRgb(1, 2, 3)), 0u);
    EXPECT_FALSE(model.SetChannelVisible(4, true));
    EXPECT_EQ(model.SetScaleChannel(7, 2), -1);
    EXPECT_EQ(model.Appearance().scaleChannel[1], 2);
    EXPECT_EQ(model.SetScaleChannel(-3, -9), -1);
    EXPECT_EQ(model.Appearance().scaleChannel[0], -1);

    const float values[2] = {10.0f, 90.0f};
    const ChartColor colors[2] = {ChartRgb(0, 0, 255), ChartRgb(255, 0, 0)};
    const int styles[2] = {1, 4};
    // Each channel has two limit lines, and ShowLimitLines shows or hides each one on its own.
    model.SetLimitLines(1, values, colors, styles);
    model.ShowLimitLines(1, true, false);
    EXPECT_FLOAT_EQ(model.Channel(1).limits[1].value, 90.0f);
    EXPECT_EQ(model.Channel(1).limits[1].style, 4);
    EXPECT_TRUE(model.Channel(1).limits[0].shown);
    EXPECT_FALSE(model.Channel(1).limits[1].shown);

    const int widths[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Twelve widths are passed and entry 8 reads 9, so they are stored in order.
    model.SetReadoutWidths(12, widths);
    EXPECT_EQ(model.Appearance().readoutWidths[8], 9);
}

} // namespace
