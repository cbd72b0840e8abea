// Excursion bands behind the Data View's curves: every curve colour of every
// model stays readable on the band of every limit the model draws.
#include "browser/ChartFeed.h"
#include "browser/RecordBrowser.h"
#include "chart/TrendBands.h"
#include "chart/TrendChart.h"
#include "display/ColourContrast.h"
#include "tests/chart/RecordingCanvas.h"
#include "tests/common/RecordFixture.h"

#include <gtest/gtest.h>

namespace {

Rgb ToRgb(ChartColor c)
{
    return {static_cast<std::uint8_t>(ChartRed(c)), static_cast<std::uint8_t>(ChartGreen(c)),
            static_cast<std::uint8_t>(ChartBlue(c))};
}

ChartColor ToChart(Rgb c)
{
    return ChartRgb(c.r, c.g, c.b);
}

// A run of the model, its chart set up and fed as the Data View does it, with
// only one channel's box checked.
struct OneCurveChart
{
    RecordingHost host;
    TrendChart chart;
    RecordBrowser browser;
    TestRecord record;

    OneCurveChart(int model, int channel, bool stacked)
    {
        record = MakeRecord(model, {});
        for (int i = 0; i < 60; ++i) {
            record.Samples.push_back(Sample(40.0f, 90.0f, 1013.0f, 0.2f, 95.0f, 1.2f, 5000.0f));
        }
        record.Header.Param.TestRec = static_cast<std::uint16_t>(record.Samples.size());
        chart.SetHost(&host);
        chart.OnSize(900, 500);
        SetUpChart(chart, browser.Texts(), 1387620000);
        browser.LoadRecord(&record);
        std::array<bool, kDisplayChannels> boxes{};
        for (int k = 0; k < browser.Channels().count; ++k) {
            boxes[static_cast<std::size_t>(k)] = browser.Channels().channel[k] == channel;
        }
        ApplyTrendFeed(chart, browser.Feed(), browser.Channels(), boxes, 10);
        chart.SetStacked(stacked);
    }
};

TEST(BandContrastTest, EveryCurveOfEveryModelReadsOnTheBandOfEveryLimit)
{
    const ChannelTexts texts = ChannelTexts::Initial();
    const auto legend = LegendRows(texts);
    for (int model = 1; model <= 7; ++model) {
        std::vector<ChartColor> limits;
        for (const int row : LegendRowsDrawn(model)) {
            if (row >= kLegendLowAlarmT) {
                limits.push_back(ToChart(legend[static_cast<std::size_t>(row)].colour));
            }
        }
        ASSERT_FALSE(limits.empty()) << model;
        const ChannelList channels = BuildChannelList(model);
        for (const int channel : channels.Entries()) {
            for (const bool stacked : {false, true}) {
                OneCurveChart f(model, channel, stacked);
                const ChartColor curve = f.chart.Model().Channel(channel).color;
                ASSERT_EQ(curve, ToChart(ChannelColour(channel)));
                for (const ChartColor limit : limits) {
                    SCOPED_TRACE(testing::Message()
                                 << "model " << model << ", channel " << channel << ", limit "
                                 << std::hex << limit << (stacked ? ", stacked" : ", overlaid"));
                    // A run beyond its limit all along: the band fills the pane.
                    const TrendBand band{channel, 0, 60, limit};
                    f.chart.SetBands({{band}});
                    f.host.Clear();
                    f.chart.Refresh();
                    const ChartColor shade = BandShadeIn(f.chart.View(), band);
                    EXPECT_GE(ContrastRatio(ToRgb(curve), ToRgb(shade)), 3.0);
                    EXPECT_FALSE(f.host.canvas.Of(DrawCall::Fill).empty());
                    bool drawn = false;
                    for (const DrawCall& call : f.host.canvas.Of(DrawCall::Fill)) {
                        drawn = drawn || call.color == shade;
                    }
                    EXPECT_TRUE(drawn);
                    // On paper the plot is white; the band keeps the curve there too.
                    const ChartColor white = ChartRgb(255, 255, 255);
                    EXPECT_GE(ContrastRatio(ToRgb(curve),
                                            ToRgb(BandShade(limit, white, std::span(&curve, 1)))),
                              3.0);
                }
            }
        }
    }
}

// Where the plain tint already reads, it stays: a band does not shout more
// than the curves need.
TEST(BandContrastTest, ATintThatReadsIsKeptAndADarkCurveGetsALightBand)
{
    const ChartColor black = ChartRgb(0, 0, 0);
    const ChartColor highT = ChartRgb(200, 20, 120);
    const ChartColor lime = ChartRgb(0, 255, 0);
    EXPECT_EQ(BandShade(highT, black, std::span(&lime, 1)), ChartRgb(66, 6, 40));
    const ChartColor darkRed = ChartRgb(128, 0, 0);
    const ChartColor shade = BandShade(highT, black, std::span(&darkRed, 1));
    EXPECT_GE(ContrastRatio(ToRgb(darkRed), ToRgb(shade)), 3.0);
    EXPECT_GT(ContrastRatio(ToRgb(shade), ToRgb(black)),
              ContrastRatio(ToRgb(darkRed), ToRgb(black)))
        << "lighter than the curve, not darker";
}

} // namespace
