/*
 * Exercises TrendChart's sample store and visible window through ChartFixture, which loads
 * channels and shows an x range. The tests read back through View() what the chart keeps and what
 * it would draw. The last test checks the window against LinearWindow, a plain scan over the x
 * values.
 */
#include "tests/chart/ChartFixture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

TEST(ChartData, ArraysOfUnchangedSizeKeepTheirValues)
{
    ChartFixture f;
    f.Load(
        2, 10, [](int i) { return i; },
        [](int c, int i) { return static_cast<float>(c * 100 + i); });
    f.Show(0, 9, 100);
    // Channel 1, sample 4 was loaded as 1*100 + 4 = 104.
    ASSERT_FLOAT_EQ(f.chart.View().GetValue(1, 4), 104.0f);
    const int floats[2] = {ChartTypeFloat, ChartTypeFloat};
    f.chart.SetDataSize(2, 10,
                        floats); // same capacity and types: values stay, x values are cleared
    f.chart.SetXRange(0, 9);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(1, 0), 100.0f);
    const int shorts[2] = {ChartTypeInt16, ChartTypeFloat};
    f.chart.SetDataSize(2, 10, shorts); // channel 0 changes size: a fresh array
    f.chart.SetXRange(0, 9);
    // Channel 0 moved from float to int16, so it gets a fresh array that reads 0, while channel 1
    // keeps its 100.
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(1, 0), 100.0f);
}

TEST(ChartData, SetValueConvertsToTheChannelTypeAndStaysInBounds)
{
    ChartFixture f;
    const int types[4] = {ChartTypeInt16, ChartTypeInt32, ChartTypeNone, ChartTypeWide};
    f.chart.SetDataSize(4, 4, types);
    const float written[4] = {40000.0f, -123456.7f, 5.0f, 5.0f};
    // Int16 saturates 40000 to 32767, and int32 drops the fraction of -123456.7. Channels of type
    // None and Wide read back 0.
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

TEST(ChartData, TheTextFontSizesTheTimeLabelRows)
{
    TrendChart chart;
    chart.SetTextFont(8, 16);
    EXPECT_EQ(chart.GetCharHeight(), 16);
    chart.SetTimeLabelLines(2);
    // Two label lines of 16-pixel characters plus 4 pixels give a bottom margin of 36.
    EXPECT_EQ(chart.View().Geometry().bottomMargin, 2 * 16 + 4);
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
    // With refresh off, none of the changes above starts a drawing pass.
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
    // A span of 10 shows x from 0 to 10, which is eleven samples because both ends count.
    ASSERT_EQ(f.chart.View().Scroll().visibleCount, 11);
    // Sample 50 lies right of the window and reads as its last sample, 10; index -1 reads as the
    // first, 0.
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(0, 50), 10.0f);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(0, 5), 5.0f);
    EXPECT_FLOAT_EQ(f.chart.View().GetValue(0, -1), 0.0f);
}

// The window rule written out as a scan over all samples.
std::pair<int, int> LinearWindow(const std::vector<int>& xs, int low, int span, int oldFirst)
{
    // oldFirst comes back unchanged when no sample falls inside the window.
    int first = oldFirst;
    int count = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (xs[i] < low) {
            continue;
        }
        // The scan stops at the first x beyond low+span, so with unsorted x any later sample that
        // falls back into range is not counted.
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
            // Steps of 0 to 3 keep x non-decreasing, with repeated values.
            x += static_cast<int>(random() % 4); // repeats included
            v = x;
        }
        if (!sorted) {
            // Swapping two samples 200 apart breaks the order in just one place.
            std::swap(xs[100], xs[300]);
        }
        f.Load(
            1, 500, [&](int i) { return xs[static_cast<std::size_t>(i)]; },
            [](int, int) { return 0.0f; });
        f.Show(0, static_cast<float>(x), 40);
        for (int thumb = 0; thumb <= x; thumb += 7) {
            const int oldFirst = f.chart.View().Scroll().firstVisible;
            f.chart.OnHScroll(ChartScrollCode::ThumbTrack, thumb);
            // The rule is applied to the chart's own scroll position after each thumb move.
            const auto [first, count] =
                LinearWindow(xs, f.chart.View().Scroll().position, 40, oldFirst);
            ASSERT_EQ(f.chart.View().Scroll().visibleCount, count) << sorted << " at " << thumb;
            ASSERT_EQ(f.chart.View().Scroll().firstVisible, first) << sorted << " at " << thumb;
        }
    }
}

} // namespace
