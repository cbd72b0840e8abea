/*
 * Checks the functions that turn a record into chart input: x-axis span and tick step, x and y
 * zoom, range rounding, and ComputeTrendFeed. ComputeTrendFeed fills per-channel values, ranges,
 * the scale choice, limit lines and sample times. The last case goes through RecordBrowser and
 * checks that an empty selection leaves the earlier ranges in place.
 */
#include "display/TrendFeed.h"

#include "browser/RecordBrowser.h"
#include "tests/common/RecordFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(XAxisTest, GeometryAndZoom)
{
    // Restore (1x) spans the whole run, however long.
    EXPECT_EQ(XAxisFor(1), (XAxis{6, 6, 1}));
    // The expected steps match the span divided by six and rounded up: 699 / 6 = 116.5 gives 117,
    // and 15999 / 6 gives 2667. A single sample still gets a span of 6 with step 1.
    EXPECT_EQ(XAxisFor(700), (XAxis{699, 699, 117}));
    EXPECT_EQ(XAxisFor(61), (XAxis{60, 60, 10}));
    EXPECT_EQ(XAxisFor(16000), (XAxis{15999, 15999, 2667}));

    // Zoom out multiplies the 10-sample view by ten to 100, and its step 17 again matches 100 / 6
    // rounded up. The restore level keeps 10 with step 2.
    EXPECT_EQ(XZoom(10, 0), (XView{100, 17})); // "Zoom Out 10X"
    EXPECT_EQ(XZoom(10, 6), (XView{1, 1}));    // "Zoom In 10X"
    EXPECT_EQ(XZoom(10, kXZoomRestore), (XView{10, 2}));

    std::array<ValueRange, kDisplayChannels> ranges{};
    ranges[0] = {0, 30};
    ranges[1] = {0, 100};
    // Zooming in 2X halves each range from its minimum, 0..30 to 0..15 and 0..100 to 0..50, and
    // the last field is a tenth of the new span.
    const auto y = YZoom(ranges, 3); // "Zoom In 2X"
    EXPECT_EQ(y[0], (YScale{0, 0, 15, 1.5f}));
    EXPECT_EQ(y[1], (YScale{1, 0, 50, 5}));
}

TEST(RangeRoundingTest, TenAndStepRounding)
{
    // The maximum goes up to the next ten. A positive minimum drops to 0, and a negative one drops
    // to the next ten but no lower than -50, as -60 shows. An all-zero input still gets a span of
    // 10.
    EXPECT_EQ(TenRounding(25.3f, 20.5f), (ValueRange{0, 30}));
    EXPECT_EQ(TenRounding(25.3f, -5.0f), (ValueRange{-10, 30}));
    EXPECT_EQ(TenRounding(25.3f, -45.0f), (ValueRange{-50, 30}));
    EXPECT_EQ(TenRounding(25.3f, -60.0f), (ValueRange{-50, 30}));
    EXPECT_EQ(TenRounding(0, 0), (ValueRange{0, 10}));
    // The maximum goes up to a whole step, and the minimum goes to one step below its floor: 14.2
    // floors to 10 and drops to 0, and 1003 floors to 1000 and drops to 900.
    EXPECT_EQ(StepRounding(14.9f, 14.2f, 10), (ValueRange{0, 20}));
    EXPECT_EQ(StepRounding(1021.0f, 1003.0f, 100), (ValueRange{900, 1100}));
}

TrendFeed FeedOf(const TestRecord& r)
{
    // The index range 0..SampleCount() hands every sample of the record to the feed.
    return ComputeTrendFeed(r, {0, r.SampleCount()}, ChannelTexts::Initial());
}

TEST(TrendFeedTest, TemperatureAndHumidityRangesWidenedByDewPointAndLimits)
{
    // Dew points 9.7..14.1 and limits 22..24 stay inside the temperature
    // range; humidity 50 is widened down to its limits (0).
    TestRecord r = MakeRecord(1, {Sample(20.5f, 50.0f), Sample(25.3f, 50.0f)});
    // The raw limits 620 and 640 come out as 22 and 24 below, inside the rounded 0..30.
    r.Header.Param.AlarmLow = 620;
    r.Header.Param.AlarmHigh = 640;
    const TrendFeed feed = FeedOf(r);
    EXPECT_EQ(feed.ranges[0], (ValueRange{0, 30}));
    // The dew point channel shares the temperature range rather than getting its own.
    EXPECT_EQ(feed.ranges[2], feed.ranges[0]);
    EXPECT_EQ(feed.ranges[1], (ValueRange{0, 50}));
    EXPECT_EQ(feed.ranges[4], (ValueRange{0, 1})); // narrower than 0.005
    // Dual scale, with humidity (channel 1) in the same last field that holds pressure in the
    // three-quantity case below.
    EXPECT_EQ(feed.scales, (ScaleChoice{true, 0, 1}));
    ASSERT_EQ(feed.limits.size(), 2u);
    EXPECT_EQ(feed.limits[0].channel, 0);
    EXPECT_FLOAT_EQ(feed.limits[0].low.value, 22.0f);
    EXPECT_FLOAT_EQ(feed.limits[0].high.value, 24.0f);
    EXPECT_EQ(feed.limits[0].high.colour, (Rgb{200, 20, 120}));
    EXPECT_EQ(feed.limits[1].channel, 1);
    EXPECT_EQ(feed.x, (XAxis{6, 6, 1}));
    // Two samples give two times, 60 seconds apart.
    EXPECT_EQ(feed.times, (std::vector<std::int64_t>{1387620000, 1387620060}));
}

TEST(TrendFeedTest, ZeroHumidityNeverFeedsANonFiniteValue)
{
    // The dew point of 0 %RH is bridged with the neighbouring finite value.
    const TestRecord r = MakeRecord(
        1, {Sample(25.0f, 0.0f), Sample(25.0f, 50.0f), Sample(25.0f, 0.0f), Sample(20.0f, 50.0f)});
    const TrendFeed feed = FeedOf(r);
    const float dp25 = DewPoint(50.0f, 25.0f);
    const float dp20 = DewPoint(50.0f, 20.0f);
    // The first 0 %RH sample takes the following finite dew point and the third takes the
    // preceding one, so index 2 reads dp25, not dp20.
    EXPECT_EQ(feed.values[2], (std::vector<float>{dp25, dp25, dp25, dp20}));
    for (const ValueRange& range : feed.ranges) {
        EXPECT_TRUE(std::isfinite(range.min) && std::isfinite(range.max));
    }

    // All samples at 0 %RH with both humidity limits 0.
    const TrendFeed dry = FeedOf(MakeRecord(1, {Sample(25.0f, 0.0f), Sample(26.0f, 0.0f)}));
    // With no finite dew point at all, the channel is filled with 0.
    EXPECT_EQ(dry.values[2], (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(dry.ranges[1], (ValueRange{0, 10}));
    // Temperature 25..26 rounds up to 30, and the default limits of 0 pull the bottom down to -40.
    EXPECT_EQ(dry.ranges[0], (ValueRange{-40, 30}));
}

TEST(TrendFeedTest, PressureCo2AndSoundLevelModels)
{
    // Three quantities: dual scale with pressure on the right, and channels
    // 0 and 1 share one range.
    const TestRecord psi = MakeRecord(
        4, {Sample(20.0f, 80.0f, 14.2f * 68.95f), Sample(21.0f, 80.0f, 14.9f * 68.95f)}, 2 << 4);
    const TrendFeed p = FeedOf(psi);
    // The expected 0..20 is exactly StepRounding(14.9, 14.2, 10) from above, so the feed reads
    // these samples back as 14.2 and 14.9.
    EXPECT_EQ(p.ranges[3], (ValueRange{0, 20}));
    EXPECT_EQ(p.ranges[0], p.ranges[1]);
    EXPECT_EQ(p.ranges[1], (ValueRange{-40, 80})); // limits of 0 mean -40 ℃
    EXPECT_EQ(p.ranges[2], p.ranges[0]);           // the dew point reads against the merged scale
    EXPECT_EQ(p.scales, (ScaleChoice{true, 0, 3}));
    const TrendFeed hpa = FeedOf(
        MakeRecord(4, {Sample(20.0f, 80.0f, 1003.0f), Sample(20.0f, 80.0f, 1021.0f)}, 1 << 4));
    // With this unit flag the step is 100, giving the same result as StepRounding(1021, 1003,
    // 100).
    EXPECT_EQ(hpa.ranges[3], (ValueRange{900, 1100}));

    TestRecord co2 = MakeRecord(
        7, {Sample(20.0f, 50.0f, 0, 0, 0, 0, 400.0f), Sample(20.0f, 50.0f, 0, 0, 0, 0, 1200.0f)});
    SetCo2Alarm(co2.Header.Param, 1000);
    const TrendFeed c = FeedOf(co2);
    // 400 drops one step of 100 to 300, and 1200 is already whole; the alarm at 1000 lies inside.
    EXPECT_EQ(c.ranges[7], (ValueRange{300, 1200}));
    EXPECT_EQ(c.scales, (ScaleChoice{true, 0, 7}));
    ASSERT_EQ(c.limits.size(), 3u);
    EXPECT_EQ(c.limits[2].channel, 7);
    // Only a high limit is set for CO2, so only its line is shown.
    EXPECT_FALSE(c.limits[2].low.shown);
    EXPECT_TRUE(c.limits[2].high.shown);
    EXPECT_FLOAT_EQ(c.limits[2].high.value, 1000.0f);
    EXPECT_EQ(c.limits[2].high.pen, PenStyle::DashDotDot);

    TestRecord noise = MakeRecord(6, {Sample(0, 0, 0, 0, 50.0f), Sample(0, 0, 0, 0, 60.0f)});
    noise.Header.Param.AlarmLow = 400;
    noise.Header.Param.AlarmHigh = 850;
    const TrendFeed n = FeedOf(noise);
    // The raw limits 400 and 850 appear as 40 and 85 and widen the 50..60 readings out to them.
    EXPECT_EQ(n.ranges[5], (ValueRange{40, 85}));
    EXPECT_FALSE(n.scales.dual);
    ASSERT_EQ(n.limits.size(), 1u);
    EXPECT_EQ(n.limits[0].channel, 5);
}

TEST(TrendFeedTest, YScaleGridSteps)
{
    std::array<ValueRange, kDisplayChannels> ranges{};
    ranges[0] = {0, 30};
    ranges[3] = {0, 1100};
    ranges[7] = {300, 1200};
    // Each grid step is the range's span divided by the count given: 30 / 10 = 3, 1100 / 10 = 110,
    // 900 / 5 = 180 and 1100 / 5 = 220.
    const auto ten = ApplyYScales(ranges, 10);
    EXPECT_FLOAT_EQ(ten[0].gridStep, 3);
    EXPECT_FLOAT_EQ(ten[3].gridStep, 110);
    const auto five = ApplyYScales(ranges, 5);
    EXPECT_FLOAT_EQ(five[7].gridStep, 180);
    EXPECT_FLOAT_EQ(five[3].gridStep, 220);
}

TEST(TrendFeedTest, AnEmptyRangeKeepsTheLastRanges)
{
    const TestRecord r = MakeRecord(1, {Sample(25.0f, 50.0f)});
    RecordBrowser b;
    b.LoadRecord(&r);
    const auto ranges = b.Ranges();
    // This call leaves no record shown from the one-sample record. The feed is then empty, but the
    // ranges stay as loaded and XZoom has nothing to act on.
    b.FillRecords(0, 100);
    EXPECT_EQ(b.ShownRecords(), 0);
    EXPECT_EQ(b.Feed().sampleCount, 0);
    EXPECT_EQ(b.Ranges(), ranges);
    EXPECT_FALSE(b.XZoom(0).has_value());
}

} // namespace
