#include "tests/chart/ChartFixture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

TEST(ChartData, SetDataSizeRefusesBadCountsAndKeepsEverything)
{
    TrendChart chart;
    ASSERT_TRUE(chart.SetDataSize(2, 50));
    const struct
    {
        int channels;
        int points;
    } refused[] = {{9, 10}, {0, 10}, {2, -1}};
    for (const auto& r : refused) {
        EXPECT_FALSE(chart.SetDataSize(r.channels, r.points)) << r.channels << "," << r.points;
        EXPECT_EQ(chart.Model().ChannelCount(), 2);
        EXPECT_EQ(chart.Model().DataSize(), 50);
    }
}

TEST(ChartData, SetDataSizeCapsAllocatesAndClears)
{
    TrendChart chart;
    const int types[3] = {ChartTypeFloat, ChartTypeInt16, ChartTypeInt32};
    ASSERT_TRUE(chart.SetDataSize(5, 10, nullptr));
    chart.SetXValue(3, 77);
    chart.SelectSample(2);
    ASSERT_TRUE(chart.SetDataSize(3, 100000, types));
    EXPECT_EQ(chart.Model().Capacity(), 65536);
    EXPECT_EQ(chart.Model().DataSize(), 65536);
    EXPECT_EQ(chart.Model().SelectedSample(), -1);
    EXPECT_EQ(chart.Model().XValue(3), 0);
    EXPECT_EQ(chart.Model().XValue(65537), 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(chart.Model().Channel(c).Allocated());
        EXPECT_TRUE(chart.Model().Channel(c).visible);
        EXPECT_EQ(chart.Model().Channel(c).type, types[c]);
    }
    for (int c = 3; c < 8; ++c) {
        EXPECT_FALSE(chart.Model().Channel(c).Allocated()) << c;
        EXPECT_EQ(chart.View().GetValue(c, 0), 0.0f);
    }
}

TEST(ChartData, ArraysOfUnchangedSizeKeepTheirValues)
{
    ChartFixture f;
    f.Load(
        2, 10, [](int i) { return i; },
        [](int c, int i) { return static_cast<float>(c * 100 + i); });
    f.Show(0, 9, 100);
    ASSERT_FLOAT_EQ(f.chart.View().GetValue(1, 4), 104.0f);
    const int floats[2] = {ChartTypeFloat, ChartTypeFloat};
    f.chart.SetDataSize(2, 10,
                        floats); // same capacity and types: values stay, x values are cleared
    f.chart.SetXRange(0, 9);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(1, 0), 100.0f);
    const int shorts[2] = {ChartTypeInt16, ChartTypeFloat};
    f.chart.SetDataSize(2, 10, shorts); // channel 0 changes size: a fresh array
    f.chart.SetXRange(0, 9);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(1, 0), 100.0f);
}

TEST(ChartData, SetValueConvertsToTheChannelTypeAndStaysInBounds)
{
    ChartFixture f;
    const int types[4] = {ChartTypeInt16, ChartTypeInt32, ChartTypeNone, ChartTypeWide};
    f.chart.SetDataSize(4, 4, types);
    const float written[4] = {40000.0f, -123456.7f, 5.0f, 5.0f};
    const float read[4] = {32767.0f, -123456.0f, 0.0f, 0.0f};
    for (int c = 0; c < 4; ++c) {
        f.chart.SelectChannel(c);
        for (int i = -1; i <= 6; ++i) { // capacity + 2 slots, and two outside
            f.chart.SetValue(i, written[c]);
        }
    }
    f.chart.SetXRange(0, 3);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(f.chart.View().GetValue(c, 1), read[c]) << c;
    }
}

TEST(ChartData, SelectorsTextsAndClamps)
{
    TrendChart chart;
    chart.SetDataSize(3, 10);
    chart.SelectChannel(2);
    EXPECT_EQ(chart.SelectChannel(12), 2);
    EXPECT_EQ(chart.Model().SelectedChannel(), 0);

    chart.SetChannelName(1, "Temperature", "degC");
    chart.SetChannelName(1, "温度温度温度温度温度温度", nullptr);
    EXPECT_EQ(chart.Model().Channel(1).name, "温度温度温度温度温度");
    EXPECT_EQ(chart.Model().Channel(1).unit, "degC");
    chart.SetChannelName(-1, "Time", "seconds-long");
    EXPECT_EQ(chart.Model().XAxis().name, "Time");
    EXPECT_EQ(chart.Model().XAxis().unit, "seconds-");
    chart.SetChannelName(5, "x", "y"); // beyond the channel count: nothing
    EXPECT_EQ(chart.Model().Channel(5).name, "");

    EXPECT_EQ(chart.SetNodeTagSize(15), 0);
    EXPECT_EQ(chart.Model().Appearance().nodeTag, 10);
    chart.SetScaleDecimals(-1, 9);
    EXPECT_EQ(chart.Model().XAxis().scaleDecimals, 5);
    chart.SetReadoutDecimals(2, -3);
    EXPECT_EQ(chart.Model().Channel(2).readoutDecimals, 0);
    chart.SetReadoutDecimals(2, 12);
    EXPECT_EQ(chart.Model().Channel(2).readoutDecimals, 8);

    EXPECT_FALSE(chart.SetYRange(1, 5, 5));
    EXPECT_FALSE(chart.SetYRange(3, 0, 5));
    EXPECT_FLOAT_EQ(chart.Model().Channel(1).yMax, 200.0f);
    EXPECT_FALSE(chart.SetXRange(3, 1));
    EXPECT_FALSE(chart.SetDefaultYRange(1, 1));
    EXPECT_FLOAT_EQ(chart.SetYGridStep(7, 5.0f), -1.0f);
    EXPECT_FLOAT_EQ(chart.SetYMinSpan(0, -3.0f), 1.0f);
    EXPECT_FLOAT_EQ(chart.Model().Channel(0).yMinSpan, 3.0f);

    EXPECT_EQ(chart.SetChannelColor(7, ChartRgb(1, 2, 3)), ChartRgb(0, 0, 128)); // any slot
    EXPECT_EQ(chart.SetChannelColor(8, ChartRgb(1, 2, 3)), 0u);
    EXPECT_FALSE(chart.SetChannelVisible(4, true));
    EXPECT_EQ(chart.SetScaleChannel(7, 2), -1);
    EXPECT_EQ(chart.Model().Appearance().scaleChannel[1], 2);
    EXPECT_EQ(chart.SetScaleChannel(-3, -9), -1);
    EXPECT_EQ(chart.Model().Appearance().scaleChannel[0], -1);

    const float values[2] = {10.0f, 90.0f};
    const ChartColor colors[2] = {ChartRgb(0, 0, 255), ChartRgb(255, 0, 0)};
    const int styles[2] = {1, 4};
    chart.SetLimitLines(1, values, colors, styles);
    chart.ShowLimitLines(1, true, false);
    EXPECT_FLOAT_EQ(chart.Model().Channel(1).limits[1].value, 90.0f);
    EXPECT_EQ(chart.Model().Channel(1).limits[1].style, 4);
    EXPECT_TRUE(chart.Model().Channel(1).limits[0].shown);
    EXPECT_FALSE(chart.Model().Channel(1).limits[1].shown);

    const int widths[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    chart.SetReadoutWidths(12, widths);
    EXPECT_EQ(chart.Model().Appearance().readoutWidths[8], 9);
    chart.SetTextFont(8, 16);
    EXPECT_EQ(chart.GetCharHeight(), 16);
}

TEST(ChartData, RefreshSwitchBatchesDrawing)
{
    ChartFixture f;
    f.chart.EnableRefresh(false);
    const int before = f.host.begun;
    f.chart.SetDataSize(2, 10);
    f.chart.SetXRange(0, 9);
    f.chart.SetStacked(true);
    f.chart.SetChannelColor(0, ChartRgb(1, 1, 1));
    f.chart.SetPlotBkColor(ChartRgb(2, 2, 2));
    EXPECT_EQ(f.host.begun, before);
    EXPECT_FALSE(f.chart.EnableRefresh(true));
    EXPECT_EQ(f.host.begun, before + 1);
    // Unchanged values do not redraw.
    f.chart.SetStacked(true);
    f.chart.SetPlotBkColor(ChartRgb(2, 2, 2));
    f.chart.SetNodeTagSize(0);
    EXPECT_EQ(f.host.begun, before + 1);
}

TEST(ChartData, ValuesOutsideTheWindowReadAsItsNearestSample)
{
    ChartFixture f;
    f.Load(
        1, 100, [](int i) { return i; }, [](int, int i) { return static_cast<float>(i); });
    f.Show(0, 99, 10);
    ASSERT_EQ(f.chart.View().Scroll().firstVisible, 0);
    ASSERT_EQ(f.chart.View().Scroll().visibleCount, 11);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(0, 50), 10.0f);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(0, 5), 5.0f);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(0, -1), 0.0f);
}

// The window rule written out as a scan over all samples.
std::pair<int, int> LinearWindow(const std::vector<int>& xs, int low, int span, int oldFirst)
{
    int first = oldFirst;
    int count = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (xs[i] < low) {
            continue;
        }
        if (xs[i] > low + span) {
            break;
        }
        if (count++ == 0) {
            first = static_cast<int>(i);
        }
    }
    return {first, count};
}

TEST(ChartData, VisibleWindowFollowsTheScanRuleForSortedAndUnsortedX)
{
    std::mt19937 random(7);
    for (const bool sorted : {true, false}) {
        ChartFixture f;
        std::vector<int> xs(500);
        int x = 0;
        for (int& v : xs) {
            x += static_cast<int>(random() % 4); // repeats included
            v = x;
        }
        if (!sorted) {
            std::swap(xs[100], xs[300]);
        }
        f.Load(
            1, 500, [&](int i) { return xs[static_cast<std::size_t>(i)]; },
            [](int, int) { return 0.0f; });
        f.Show(0, static_cast<float>(x), 40);
        for (int thumb = 0; thumb <= x; thumb += 7) {
            const int oldFirst = f.chart.View().Scroll().firstVisible;
            f.chart.OnHScroll(ChartScrollCode::ThumbTrack, thumb);
            const auto [first, count] =
                LinearWindow(xs, f.chart.View().Scroll().position, 40, oldFirst);
            ASSERT_EQ(f.chart.View().Scroll().visibleCount, count) << sorted << " at " << thumb;
            ASSERT_EQ(f.chart.View().Scroll().firstVisible, first) << sorted << " at " << thumb;
        }
    }
}

} // namespace
