#include "browser/ChartFeed.h"

#include "browser/RecordBrowser.h"
#include "chart/TrendChart.h"
#include "tests/browser/RecordFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartFeedTest, AFillReachesTheChart)
{
    ScopedTimeZone zone("UTC");
    TestRecord r = MakeRecord(1, {Sample(25.0f, 50.0f), Sample(24.0f, 0.0f), Sample(23.0f, 60.0f)});
    r.Header.Param.AlarmLow = 620;
    r.Header.Param.AlarmHigh = 640;
    RecordBrowser browser;
    browser.LoadRecord(&r);

    TrendChart chart;
    SetUpChart(chart, browser.Texts(), 1387620000);
    EXPECT_EQ(chart.DataSize(), 0);
    EXPECT_EQ(chart.Channel(7).name, "CO2");
    EXPECT_FLOAT_EQ(chart.Channel(3).yMax, 1500.0f);

    // Box 0 (Temp) and box 2 (DP) checked.
    ApplyTrendFeed(chart, browser.Feed(), browser.Channels(), {true, false, true}, 10);
    EXPECT_TRUE(chart.RefreshEnabled());
    ASSERT_EQ(chart.DataSize(), 3);
    EXPECT_FLOAT_EQ(chart.GetValue(0, 2), 23.0f);
    EXPECT_FLOAT_EQ(chart.GetValue(2, 1), chart.GetValue(2, 0)); // the gap at 0 %RH
    EXPECT_EQ(chart.XValue(1), 1387620060);
    EXPECT_EQ(chart.Span(), 10);
    EXPECT_FLOAT_EQ(chart.XGridStep(), 2.0f);
    EXPECT_FLOAT_EQ(chart.Channel(0).yMin, 0.0f);
    EXPECT_FLOAT_EQ(chart.Channel(0).yMax, 30.0f);
    EXPECT_FLOAT_EQ(chart.Channel(0).yGridStep, 3.0f);
    EXPECT_TRUE(chart.DualScale());
    EXPECT_EQ(chart.ScaleChannel(1), 1);
    EXPECT_TRUE(chart.Channel(0).limits[1].shown);
    EXPECT_FLOAT_EQ(chart.Channel(0).limits[1].value, 24.0f);
    EXPECT_EQ(chart.Channel(0).limits[1].style, static_cast<int>(ChartPenStyle::DashDotDot));
    EXPECT_TRUE(chart.Channel(0).visible);
    EXPECT_FALSE(chart.Channel(1).visible);
    EXPECT_TRUE(chart.Channel(2).visible);
    EXPECT_EQ(chart.Channel(2).name, "DP");

    ApplyXZoom(chart, *browser.XZoom(0));
    EXPECT_EQ(chart.Span(), 100);
    ApplyYZoom(chart, *browser.YZoom(3));
    EXPECT_FLOAT_EQ(chart.Channel(0).yMax, 15.0f);
}

} // namespace
