/*
 * Tests trend bands, which are shaded fills drawn behind a chart's curves over a sample range of
 * one channel, and BandsOf, which turns the limit excursions in run statistics into such bands.
 * BandChart loads a two-channel chart, and BandFills picks out the recorded fill calls whose
 * colour is the shade BandShadeIn gives a band of that colour on that channel. Each test sets
 * bands, calls Show, and then inspects the canvas's recorded draw calls in order.
 */
#include "chart/TrendBands.h"

#include "report/ReportChart.h"
#include "tests/chart/ChartFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Band colours as given to SetBands; the fill actually drawn uses the shade BandShadeIn derives
// from them, so fills are matched by that shade.
constexpr ChartColor Red = ChartRgb(255, 0, 0);
constexpr ChartColor Blue = ChartRgb(0, 0, 255);

// Two channels of 100 samples, the whole run on screen.
struct BandChart : ChartFixture
{
    explicit BandChart(bool stacked)
    {
        // The second generator gives channel c at sample i the value c * 10 + i % 7, so channel 0
        // stays in 0..6 and channel 1 in 10..16, both inside the 0..20 Y ranges set below.
        Load(
            2, 100, [](int i) { return i; }, [](int c, int i) { return c * 10.0f + i % 7; });
        chart.SetStacked(stacked);
        chart.SetChannelVisible(0, true);
        chart.SetChannelVisible(1, true);
        chart.SetYRange(0, 0, 20);
        chart.SetYRange(1, 0, 20);
        // A colour of its own for channel 0, so the ordering check can find that channel's curve
        // among the Line calls.
        chart.SetChannelColor(0, ChartRgb(0, 200, 0));
    }
    // Asks BandShadeIn for the colour a band of this channel and colour would be filled with, then
    // keeps the Fill calls of exactly that colour; bands sharing a channel and colour are not told
    // apart.
    std::vector<DrawCall> BandFills(ChartColor limit, int channel) const
    {
        const ChartColor shade = BandShadeIn(chart.View(), {channel, 0, 1, limit});
        std::vector<DrawCall> out;
        for (const DrawCall& call : host.canvas.Of(DrawCall::Fill)) {
            if (call.color == shade) {
                out.push_back(call);
            }
        }
        return out;
    }
};

TEST(TrendBandsTest, BandsShadeTheirSamplesUnderTheCurvesInTheirChannelsPane)
{
    // In stacked mode each channel has its own pane, so the band's height is checked against
    // panes[0] instead of the whole plot.
    for (const bool stacked : {false, true}) {
        SCOPED_TRACE(stacked);
        BandChart f(stacked);
        // Bands read as {channel, first, end, colour} with end exclusive: 10..20 covers samples 10
        // through 19, and 30..30 covers none.
        f.chart.SetBands({{
            {0, 10, 20, Red},  // ten samples
            {1, 50, 51, Blue}, // a single sample still shows
            {0, 90, 120, Red}, // reaches past the data: left out
            {5, 10, 20, Red},  // no such channel
            {1, 30, 30, Red},  // empty
        }});
        f.Show(0, 99, 100);

        const std::vector<DrawCall> red = f.BandFills(Red, 0);
        // A single red fill on channel 0 means the band reaching past sample 99 was dropped, not
        // clipped and drawn.
        ASSERT_EQ(red.size(), 1u);
        const ChartRect pane =
            stacked ? f.chart.View().Geometry().panes[0] : f.chart.View().Geometry().plot;
        EXPECT_EQ(red[0].rect.left, f.chart.View().SampleToX(10));
        // The right edge sits one pixel past sample 19's x, so the last included sample is 19, not
        // 20.
        EXPECT_EQ(red[0].rect.right, f.chart.View().SampleToX(19) + 1);
        EXPECT_EQ(red[0].rect.top, pane.top);
        EXPECT_EQ(red[0].rect.bottom, pane.bottom);

        const std::vector<DrawCall> blue = f.BandFills(Blue, 1);
        ASSERT_EQ(blue.size(), 1u);
        // Even a one-sample band is at least two pixels wide, so it stays visible.
        EXPECT_GE(blue[0].rect.Width(), 2);
        EXPECT_EQ(blue[0].rect.left, f.chart.View().SampleToX(50));

        // Drawn before the first curve segment, so the curve stays on top.
        const auto& calls = f.host.canvas.calls;
        // The first red-shade fill must come before the first line in channel 0's colour in the
        // call list.
        const auto band = std::find_if(calls.begin(), calls.end(), [&](const DrawCall& c) {
            return c.kind == DrawCall::Fill && c.color == red[0].color;
        });
        const auto curve = std::find_if(calls.begin(), calls.end(), [](const DrawCall& c) {
            return c.kind == DrawCall::Line && c.pen.color == ChartRgb(0, 200, 0);
        });
        ASSERT_NE(curve, calls.end());
        EXPECT_LT(band - calls.begin(), curve - calls.begin());
    }
}

TEST(TrendBandsTest, AHiddenChannelOrAScrolledAwayBandDrawsNothing)
{
    BandChart f(false);
    f.chart.SetBands({{{1, 10, 20, Blue}, {0, 80, 90, Red}}});
    // The blue band sits on channel 1, now hidden, and the red band's samples 80..90 lie outside
    // the 0..20 shown by the next call.
    f.chart.SetChannelVisible(1, false);
    f.Show(0, 99, 20); // samples 0..20 on screen
    EXPECT_TRUE(f.BandFills(Blue, 1).empty());
    EXPECT_TRUE(f.BandFills(Red, 0).empty());
}

// Each span of each limit becomes one band in the limit's colour, low spans first since low is
// listed first; humidity has no limits and gives none, so 2 + 1 = 3 bands.
TEST(TrendBandsTest, EveryExcursionOfEveryLimitBecomesABandInTheLimitsColour)
{
    RunStats stats;
    ChannelStats temp;
    temp.channel = 0;
    LimitStats low;
    low.kind = LimitKind::Low;
    low.colour = {0, 0, 255};
    low.spans = {{2, 4}, {9, 10}};
    LimitStats high;
    high.colour = {255, 0, 0};
    high.spans = {{5, 7}};
    temp.limits = {low, high};
    ChannelStats humidity;
    humidity.channel = 1;
    stats.channels = {temp, humidity};

    const TrendBands bands = BandsOf(stats);
    ASSERT_EQ(bands.bands.size(), 3u);
    EXPECT_EQ(bands.bands[0].first, 2);
    EXPECT_EQ(bands.bands[0].end, 4);
    EXPECT_EQ(bands.bands[0].color, Blue);
    EXPECT_EQ(bands.bands[1].first, 9);
    EXPECT_EQ(bands.bands[2].color, Red);
    EXPECT_EQ(bands.bands[2].channel, 0);
}

} // namespace
