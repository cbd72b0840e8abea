/*
 * Drives a TrendChart loaded through ChartFixture with double-clicks, sample selection, scroll
 * codes, pointer moves and keys, then reads the result back from View(), Model() and the
 * RecordingHost. Each test fills the chart with Load and calls Show, so one draw has happened
 * before any event is sent. The host's bar mirrors the scroll bar the chart sets, its canvas
 * records every draw call, and Clear empties that record so a later check sees only what one event
 * drew. SelectSample returns the previously selected sample, which the selection test uses to
 * chain its checks.
 */
#include "tests/chart/ChartFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace {

// The x value of sample i is i, so sample numbers and x units are the same in these tests.
int Index(int i)
{
    return i;
}
// Every channel holds its sample number as its value, e.g. 40.0f at sample 40, so a read-out or a
// snapped cross-hair can be checked against the sample alone.
float Ramp(int, int i)
{
    return static_cast<float>(i);
}

// Keeps each notification as a (channel, sample, code) tuple so a test can count them and compare
// them in order.
struct Notified
{
    std::vector<std::tuple<int, int, int>> calls;
    TrendChart::NotifyHandler Handler()
    {
        // The handler captures this, so the Notified must still be alive whenever the chart calls
        // it.
        return [this](int channel, int sample, int code) {
            calls.emplace_back(channel, sample, code);
            return 0;
        };
    }
};

TEST(ChartInteraction, DoubleClickSelectsAndNotifiesOncePerSample)
{
    ChartFixture f;
    Notified notified;
    f.chart.SetNotifyHandler(notified.Handler());
    f.chart.EnableSampleSelect(true);
    f.Load(2, 100, Index, Ramp);
    f.chart.SetStacked(true);
    f.Show(0, 99, 100);
    // Stacked, pane 1 belongs to channel 1, so a double-click at its middle row is over channel 1
    // and the notification names it.
    const ChartRect pane = f.chart.View().Geometry().panes[1];
    const int y = (pane.top + pane.bottom) / 2;
    // One pixel right of sample 10's column still hits sample 10.
    const int x = f.chart.View().SampleToX(10) + 1;
    f.chart.OnLButtonDblClk(x, y);
    // A second double-click on the sample that is already selected must not notify again; the
    // assertion below expects a single call.
    f.chart.OnLButtonDblClk(x, y);
    ASSERT_EQ(notified.calls.size(), 1u);
    EXPECT_EQ(notified.calls[0], std::make_tuple(1, 10, -101));
    EXPECT_EQ(f.chart.Model().SelectedSample(), 10);

    f.chart.SetStacked(
        false); // overlaid: no channel under the pointer, the sample is still selected
    // The same row now lies over no channel, so the notification carries -1 as its channel.
    f.chart.OnLButtonDblClk(f.chart.View().SampleToX(20), y);
    ASSERT_EQ(notified.calls.size(), 2u);
    EXPECT_EQ(notified.calls[1], std::make_tuple(-1, 20, -101));
    EXPECT_EQ(f.chart.Model().SelectedSample(), 20);

    // With sample selection off, a double-click on a new sample leaves the notification count at
    // 2.
    f.chart.EnableSampleSelect(false);
    f.chart.OnLButtonDblClk(f.chart.View().SampleToX(30), y);
    EXPECT_EQ(notified.calls.size(), 2u);
}

TEST(ChartInteraction, SelectSampleBringsTheSampleIntoViewWithATenthOfTheSpan)
{
    ChartFixture f;
    f.Load(1, 1001, Index, Ramp);
    f.Show(0, 1000, 100);
    ASSERT_EQ(f.chart.View().Scroll().position, 0);

    EXPECT_EQ(f.chart.SelectSample(500), -1); // right of the window: 10 units inside the right edge
    // The sample is placed a tenth of the span inside the right edge: 500 - 100 + 10 = 410, a
    // window of 410..510.
    EXPECT_EQ(f.chart.View().Scroll().position, 410);
    // The bar shows the same number because a 0..1000 range needs no scaling of the bar.
    EXPECT_EQ(f.host.bar.position, 410);
    EXPECT_EQ(f.chart.View().Scroll().firstVisible, 410);
    // Both ends of the 100-unit window count, so 101 samples are visible.
    EXPECT_EQ(f.chart.View().Scroll().visibleCount, 101);

    EXPECT_EQ(f.chart.SelectSample(300), 500); // left of it: the edge 10 units before the sample
    // 300 - 10 = 290, so the window starts ten units before the sample.
    EXPECT_EQ(f.chart.View().Scroll().position, 290);

    EXPECT_EQ(f.chart.SelectSample(350), 300); // inside: nothing moves
    EXPECT_EQ(f.chart.View().Scroll().position, 290);

    // A negative sample clears the selection and does not scroll; the return value is still the
    // previous selection.
    EXPECT_EQ(f.chart.SelectSample(-5), 350);
    EXPECT_EQ(f.chart.Model().SelectedSample(), -1);
    EXPECT_EQ(f.chart.View().Scroll().position, 290);

    f.chart.SelectSample(5); // never left of the range's start
    EXPECT_EQ(f.chart.View().Scroll().position, 0);
    // A sample past the end is clamped to the last one, 1000.
    f.chart.SelectSample(99999);
    EXPECT_EQ(f.chart.Model().SelectedSample(), 1000);
}

TEST(ChartInteraction, SelectSampleCentresAValueOutsideItsPane)
{
    ChartFixture f;
    // Every value is 0 except 1000 at sample 4, far outside the range the other values give the
    // channel.
    f.Load(1, 10, Index, [](int, int i) { return i == 4 ? 1000.0f : 0.0f; });
    f.Show(0, 9, 100);
    f.chart.SelectSample(4);
    const ChartChannel& channel = f.chart.Model().Channel(0);
    // After the move, the channel's y range is 400 units wide and is placed so that 1000 maps to
    // the pane's middle row.
    EXPECT_FLOAT_EQ(channel.yMax - channel.yMin, 400.0f);
    const ChartRect& pane = f.chart.View().Geometry().panes[0];
    const int middle = (pane.top + pane.bottom) / 2;
    EXPECT_NEAR(f.chart.View().ValueToY(0, 1000.0f), middle, 1);
}

TEST(ChartInteraction, ScrollStepsThumbTrackingAndEnds)
{
    ChartFixture f;
    f.Load(1, 65535, Index, Ramp);
    f.Show(0, 65534, 1000);
    // Thumb positions are in bar units; a 0..65534 range scales the bar by 2, so thumb 1000 is
    // position 2000.
    f.chart.OnHScroll(ChartScrollCode::ThumbTrack, 1000);
    EXPECT_EQ(f.chart.View().Scroll().position, 2000);
    EXPECT_EQ(f.chart.View().Scroll().firstVisible, 2000);
    EXPECT_EQ(f.host.bar.position, 1000);

    // A line step is a twentieth of the 1000 span: 2000 + 50 = 2050, which the bar shows as 1025.
    f.chart.OnHScroll(ChartScrollCode::LineRight, 0);
    EXPECT_EQ(f.chart.View().Scroll().position, 2050);
    EXPECT_EQ(f.host.bar.position, 1025);
    // Three page steps left from 2050 stop at 0 rather than going negative.
    f.chart.OnHScroll(ChartScrollCode::PageLeft, 0);
    f.chart.OnHScroll(ChartScrollCode::PageLeft, 0);
    f.chart.OnHScroll(ChartScrollCode::PageLeft, 0);
    EXPECT_EQ(f.chart.View().Scroll().position, 0);
    // Seventy pages overshoot the end; the position stops at the range end minus the span, 65534 -
    // 1000.
    for (int i = 0; i < 70; ++i) {
        f.chart.OnHScroll(ChartScrollCode::PageRight, 0);
    }
    EXPECT_EQ(f.chart.View().Scroll().position, 65534 - 1000);
    // The draw count before the extra press is kept so the press can be shown to start no new
    // draw.
    const int draws = f.host.begun;
    f.chart.OnHScroll(ChartScrollCode::PageRight, 0); // at the end: no move, no redraw
    EXPECT_EQ(f.host.begun, draws);
}

TEST(ChartInteraction, CrossHairFollowsTheSampleUnderThePointer)
{
    ChartFixture f;
    f.Load(1, 100, Index, Ramp);
    f.Show(0, 99, 100);
    const ChartRect plot = f.chart.View().Geometry().plot;
    const int y = plot.top + 50;
    const int x10 = f.chart.View().SampleToX(10);
    // A pointer one pixel right of sample 10's column snaps the line to that column; true means
    // the move was handled.
    ASSERT_TRUE(f.chart.OnMouseMove(x10 + 1, y));
    auto xors = f.host.canvas.Of(DrawCall::Xor);
    ASSERT_EQ(xors.size(), 1u); // overlaid: a vertical line only
    EXPECT_EQ(xors[0].from, (ChartPoint{x10, plot.top}));
    EXPECT_EQ(xors[0].to, (ChartPoint{x10, plot.top + f.chart.View().Geometry().plotHeight}));
    EXPECT_EQ(xors[0].color, TrendView::CrossHairColor);
    EXPECT_EQ(f.chart.View().Cursor().sample, 10);
    // The read-out for channel 0 is the value at sample 10 followed by a space.
    EXPECT_EQ(f.chart.View().Cursor().texts[0], "10 ");

    // The record is emptied so the next check sees only what the next move draws.
    f.host.Clear();
    f.chart.OnMouseMove(x10 + 2, y + 30); // same column: nothing redrawn
    EXPECT_TRUE(f.host.canvas.calls.empty());

    f.chart.OnMouseMove(x10, plot.top - 5); // outside: the line is XOR-ed away, the values stay
    xors = f.host.canvas.Of(DrawCall::Xor);
    ASSERT_EQ(xors.size(), 1u);
    EXPECT_EQ(xors[0].from, (ChartPoint{x10, plot.top}));
    // (-1, -1) marks that no cross-hair is shown, while the read-out keeps the last sample's
    // values.
    EXPECT_EQ(f.chart.View().Cursor().crossHair, (ChartPoint{-1, -1}));
    EXPECT_EQ(f.chart.View().Cursor().texts[0], "10 ");
}

TEST(ChartInteraction, StackedCrossHairSnapsToTheValueInThePane)
{
    ChartFixture f;
    f.Load(2, 100, Index, Ramp);
    f.chart.SetStacked(true);
    f.chart.SetYRange(1, 0, 100);
    f.Show(0, 99, 100);
    const ChartRect pane = f.chart.View().Geometry().panes[1];
    // The pointer is three rows under pane 1's top, well away from the row that value 40 maps to.
    f.chart.OnMouseMove(f.chart.View().SampleToX(40), pane.top + 3);
    EXPECT_EQ(f.chart.View().Cursor().channel, 1);
    // The cross-hair's row snaps to the curve's value at sample 40, not to the pointer's row.
    EXPECT_EQ(f.chart.View().Cursor().crossHair,
              (ChartPoint{f.chart.View().SampleToX(40), f.chart.View().ValueToY(1, 40.0f)}));
    // Stacked, the cross-hair is drawn with two XOR calls, against one vertical line when
    // overlaid.
    EXPECT_EQ(f.host.canvas.Of(DrawCall::Xor).size(), 2u);
}

TEST(ChartInteraction, CrossHairReachesTheCurvesFootButNotTheScrollBarStrip)
{
    ChartFixture f;
    f.Load(1, 1000, Index, Ramp);
    f.Show(0, 999, 100);
    // Range 0..999 against a span of 100 needs the scroll bar, which is what puts the strip at the
    // plot's foot.
    ASSERT_TRUE(f.host.bar.visible);
    // The plot height stops above the bar; the strip is left out once, not twice.
    const int curveBottom =
        f.chart.View().Geometry().plot.top + f.chart.View().Geometry().plotHeight;
    ASSERT_EQ(curveBottom, f.host.bar.rect.top);
    const int x = f.chart.View().SampleToX(5);
    // Rows just above the curve's foot still hit sample 5.
    for (const int y : {curveBottom - 1, curveBottom - 10}) {
        EXPECT_EQ(f.chart.View().HitTest(x, y).sample, 5) << y;
    }
    // From the curve's foot through the last row of the bar strip, hits find no sample.
    for (const int y : {curveBottom, curveBottom + TrendChart::ScrollBarHeight - 1}) {
        EXPECT_EQ(f.chart.View().HitTest(x, y).sample, -1) << y;
    }
    f.chart.OnMouseMove(x, curveBottom - 10);
    EXPECT_EQ(f.chart.View().Cursor().crossHair.x, x);
    // A pointer inside the strip takes the cross-hair away.
    f.chart.OnMouseMove(x, curveBottom + 2);
    EXPECT_EQ(f.chart.View().Cursor().crossHair, (ChartPoint{-1, -1}));
}

TEST(ChartInteraction, KeysMoveTheCursorAndScrollItIntoView)
{
    ChartFixture f;
    f.Load(1, 1000, Index, Ramp);
    f.Show(0, 999, 100);
    // A page key moves the cursor one sample less than the visible count, so the sample at the
    // window's edge stays on screen.
    const int page = f.chart.View().Scroll().visibleCount - 1;
    struct Step
    {
        ChartKey key;
        int cursor;
    };
    // Left at sample 0 and Right at sample 999 leave the cursor where it is, and each key is still
    // reported as handled.
    const Step steps[] = {
        {ChartKey::Right, 1},           {ChartKey::Left, 0},  {ChartKey::Left, 0},
        {ChartKey::PageDown, page},     {ChartKey::End, 999}, {ChartKey::Right, 999},
        {ChartKey::PageUp, 999 - page}, {ChartKey::Home, 0},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(f.chart.OnKey(step.key));
        const int cursor = f.chart.View().Cursor().sample;
        EXPECT_EQ(cursor, step.cursor) << static_cast<int>(step.key);
        // On screen, with its read-out and a cross-hair on its column.
        EXPECT_GE(cursor, f.chart.View().Scroll().firstVisible);
        EXPECT_LT(cursor,
                  f.chart.View().Scroll().firstVisible + f.chart.View().Scroll().visibleCount);
        EXPECT_EQ(f.chart.View().Cursor().texts[0], std::to_string(cursor) + " ");
        EXPECT_EQ(f.chart.View().Cursor().crossHair.x, f.chart.View().SampleToX(cursor));
    }
    f.chart.OnKey(ChartKey::End);
    // End scrolls so the window finishes at the last sample: 999 - 100 = 899.
    EXPECT_EQ(f.chart.View().Scroll().position, 999 - 100);

    // Without Load, this chart has one channel and no samples, and a key is not handled.
    ChartFixture empty;
    empty.chart.SetDataSize(1, 0);
    EXPECT_FALSE(empty.chart.OnKey(ChartKey::Right));
}

TEST(ChartInteraction, SmallOrEmptyChartIgnoresTheMouse)
{
    ChartFixture small(150, 90);
    small.Load(1, 10, Index, Ramp);
    small.Show(0, 9, 100);
    // A 150 by 90 chart does not handle pointer moves.
    EXPECT_FALSE(small.chart.OnMouseMove(100, 50));

    ChartFixture empty;
    empty.chart.SetDataSize(1, 0);
    // With no samples, a pointer move is not handled either.
    EXPECT_FALSE(empty.chart.OnMouseMove(400, 150));
}

} // namespace
