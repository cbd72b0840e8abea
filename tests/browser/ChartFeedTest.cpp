/*
 * Drives the record browser's trend feed into TrendChart. A TestRecord is loaded into
 * RecordBrowser, and SetUpChart gives the chart its texts and a start time. ApplyTrendFeed then
 * fills the chart from the browser's feed and channels with a set of checked boxes, and ApplyXZoom
 * and ApplyYZoom apply the browser's zoom entries. Assertions read the chart's Model and View,
 * while a RecordingHost captures draw calls so that curves and scale labels can be matched to
 * rows. The chart needs its host and size before SetUpChart, and the record must be loaded before
 * its feed is applied.
 */
#include "browser/ChartFeed.h"

#include "browser/RecordBrowser.h"
#include "chart/TrendChart.h"
#include "tests/chart/RecordingCanvas.h"
#include "tests/common/RecordFixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ChartFeedTest, AFillReachesTheChart)
{
    // UTC keeps time-derived values the same on every machine.
    ScopedTimeZone zone("UTC");
    // Three samples of model 1; the middle one has 0 %RH.
    TestRecord r = MakeRecord(1, {Sample(25.0f, 50.0f), Sample(24.0f, 0.0f), Sample(23.0f, 60.0f)});
    r.Header.Param.AlarmLow = 620;
    r.Header.Param.AlarmHigh = 640;
    RecordBrowser browser;
    browser.LoadRecord(&r);

    TrendChart chart;
    SetUpChart(chart, browser.Texts(), 1387620000);
    // Before any feed the model holds no samples, but it already has channel names and default
    // scales.
    EXPECT_EQ(chart.Model().DataSize(), 0);
    EXPECT_EQ(chart.Model().Channel(7).name, "CO2");
    EXPECT_FLOAT_EQ(chart.Model().Channel(3).yMax, 1500.0f);

    // Box 0 (Temp) and box 2 (DP) checked.
    ApplyTrendFeed(chart, browser.Feed(), browser.Channels(), {true, false, true}, 10);
    EXPECT_TRUE(chart.View().RefreshEnabled());
    ASSERT_EQ(chart.Model().DataSize(), 3);
    // Channel 0 at sample 2 is the third sample's temperature, 23.
    EXPECT_FLOAT_EQ(chart.View().GetValue(0, 2), 23.0f);
    EXPECT_FLOAT_EQ(chart.View().GetValue(2, 1), chart.View().GetValue(2, 0)); // the gap at 0 %RH
    // Samples are one minute apart: sample 1 is at 1387620000 + 60.
    EXPECT_EQ(chart.Model().XValue(1), 1387620060);
    EXPECT_EQ(chart.Model().XAxis().span, 6); // Restore (1x) spans the whole range
    EXPECT_FLOAT_EQ(chart.Model().XAxis().gridStep, 1.0f);
    // Temperatures of 23 to 25 get a 0 to 30 scale with a grid step of 3, giving ten divisions.
    EXPECT_FLOAT_EQ(chart.Model().Channel(0).yMin, 0.0f);
    EXPECT_FLOAT_EQ(chart.Model().Channel(0).yMax, 30.0f);
    EXPECT_FLOAT_EQ(chart.Model().Channel(0).yGridStep, 3.0f);
    // The right scale belongs to channel 1 even though its box is unchecked and the channel is
    // hidden.
    EXPECT_TRUE(chart.Model().Appearance().dualScale);
    EXPECT_EQ(chart.Model().Appearance().scaleChannel[1], 1);
    // With the alarm settings above, channel 0's second limit is shown at 24.0 as a dash-dot-dot
    // line.
    EXPECT_TRUE(chart.Model().Channel(0).limits[1].shown);
    EXPECT_FLOAT_EQ(chart.Model().Channel(0).limits[1].value, 24.0f);
    EXPECT_EQ(chart.Model().Channel(0).limits[1].style,
              static_cast<int>(ChartPenStyle::DashDotDot));
    EXPECT_TRUE(chart.Model().Channel(0).visible);
    EXPECT_FALSE(chart.Model().Channel(1).visible);
    EXPECT_TRUE(chart.Model().Channel(2).visible);
    EXPECT_EQ(chart.Model().Channel(2).name, "DP");

    // X entry 0 sets the span to 60, and Y entry 3 halves channel 0's top from 30 to 15.
    ApplyXZoom(chart, *browser.XZoom(0));
    EXPECT_EQ(chart.Model().XAxis().span, 60);
    ApplyYZoom(chart, *browser.YZoom(3));
    EXPECT_FLOAT_EQ(chart.Model().Channel(0).yMax, 15.0f);
}

// A run of `count` samples of one model, one minute apart.
TestRecord RunOf(int model, int count, const std::function<TestSample(int)>& sample)
{
    TestRecord r = MakeRecord(model, {});
    for (int i = 0; i < count; ++i) {
        r.Samples.push_back(sample(i));
    }
    // Both counts take count through a 16-bit cast, so a count above 65535 would wrap; these tests
    // use at most 700.
    r.Header.Param.TestRec = static_cast<std::uint16_t>(count);
    r.Header.Param.TotalRec = r.Header.Param.TestRec;
    return r;
}

// The Data View's chart in a recording window, every channel box checked.
struct BrowserChart
{
    RecordingHost host;
    TrendChart chart;
    RecordBrowser browser;

    explicit BrowserChart(int width = 1000, int height = 400)
    {
        // The host is set first so that OnSize and SetUpChart draw into the recording canvas.
        chart.SetHost(&host);
        chart.OnSize(width, height);
        SetUpChart(chart, browser.Texts(), 1387620000);
    }
    void Show(const TestRecord& r)
    {
        // LoadRecord is given the record's address, so r must outlive the browser's use of it;
        // clearing the host afterwards leaves only the pictures drawn for this feed.
        browser.LoadRecord(&r);
        host.Clear();
        ApplyTrendFeed(chart, browser.Feed(), browser.Channels(), {true, true, true, true, true},
                       10);
    }
    void Zoom(int xEntry)
    {
        // Clearing first leaves only the drawings made by this zoom.
        host.Clear();
        ApplyXZoom(chart, *browser.XZoom(xEntry));
    }
    // Left scale labels drawn in the last picture, with the row each is centred on.
    std::vector<std::pair<float, int>> LeftLabels() const
    {
        std::vector<std::pair<float, int>> labels;
        // A label lies wholly left of the plot and is vertically centred; its value is parsed with
        // strtof, which gives 0 for non-numeric text, and its row is the rect's top plus half a
        // character height.
        for (const DrawCall& call : host.canvas.Of(DrawCall::Text)) {
            if (call.rect.right < chart.View().Geometry().plot.left &&
                (call.align & AlignVCenter) != 0) {
                labels.emplace_back(std::strtof(call.text.c_str(), nullptr),
                                    call.rect.top + chart.GetCharHeight() / 2);
            }
        }
        return labels;
    }
};

TEST(ChartFeedTest, ADerivedChannelIsDrawnAgainstTheScaleItsAxisShows)
{
    // Models 4 and 7 merge the temperature and humidity scales; the dew point
    // reads against the merged left scale.
    ScopedTimeZone zone("UTC");
    for (int model : {4, 7}) {
        SCOPED_TRACE(model);
        // Twenty identical samples, so the derived channel 2 has the same value at every sample
        // and its curve is flat.
        const TestRecord r = RunOf(model, 20, [](int) {
            return Sample(25.0f, 40.0f, 1013.0f, 5.0f, 50.0f, 2.0f, 800.0f);
        });
        BrowserChart view;
        view.Show(r);
        const TrendChart& chart = view.chart;
        // Channel 0 owns the left scale that these rows are measured against.
        ASSERT_EQ(chart.Model().Appearance().scaleChannel[0], 0);
        const float derived = chart.View().GetValue(2, 0);
        const int row = chart.View().ValueToY(0, derived); // where the left axis reads the value
        std::vector<DrawCall> curve;
        for (const DrawCall& line : view.host.canvas.LinesIn(chart.Model().Channel(2).color)) {
            // Only width-2 strokes in channel 2's colour are taken as its curve.
            if (line.pen.width == 2) {
                curve.push_back(line);
            }
        }
        ASSERT_FALSE(curve.empty());
        for (const DrawCall& line : curve) {
            // Each curve segment must lie on the row the left axis gives to the derived value.
            EXPECT_EQ(line.from.y, row);
            EXPECT_EQ(line.to.y, row);
        }
    }
}

TEST(ChartFeedTest, AirDensityReadsOnAScaleOfItsOwnAtEveryZoom)
{
    // About 1.2 kg/m3 against the merged temperature scale would be a flat line.
    ScopedTimeZone zone("UTC");
    // Model 5, with temperature cycling from 20 to 29 and pressure falling from 1013 by one per
    // sample, so channel 2 varies.
    const TestRecord r = RunOf(5, 40, [](int i) {
        return Sample(20.0f + static_cast<float>(i % 10), 40.0f, 1013.0f - static_cast<float>(i),
                      5.0f, 50.0f, 2.0f);
    });
    BrowserChart view;
    view.Show(r);
    const TrendChart& chart = view.chart;
    float lo = chart.View().GetValue(2, 0);
    float hi = lo;
    // Finds channel 2's lowest and highest plotted values over all samples.
    for (int i = 0; i < chart.Model().DataSize(); ++i) {
        lo = std::min(lo, chart.View().GetValue(2, i));
        hi = std::max(hi, chart.View().GetValue(2, i));
    }
    ASSERT_LT(lo, hi);
    // Unzoomed, the scale is exactly the data range.
    EXPECT_FLOAT_EQ(chart.Model().Channel(2).yMin, lo);
    EXPECT_FLOAT_EQ(chart.Model().Channel(2).yMax, hi);
    // Every Y zoom after entry 0 keeps the bottom at the minimum and brings the top strictly below
    // the maximum.
    for (int entry = 1; entry < kYZoomEntries; ++entry) {
        SCOPED_TRACE(entry);
        const auto zoomed = *view.browser.YZoom(entry);
        EXPECT_FLOAT_EQ(zoomed[2].min, lo);
        EXPECT_GT(zoomed[2].max, zoomed[2].min);
        EXPECT_LT(zoomed[2].max, hi);
    }
}

TEST(ChartFeedTest, TheSingleScaleOfModels3And6ReadsTheCurvesRows)
{
    // Zoomed in, the scroll bar takes the plot's foot; the scale must not span it.
    ScopedTimeZone zone("UTC");
    for (int model : {3, 6}) {
        SCOPED_TRACE(model);
        // 300 samples cycling from 20 to 59 every 40, with the same value as the first and fifth
        // sample value, so that models 3 and 6 each have a curve.
        const TestRecord r = RunOf(model, 300, [](int i) {
            const float v = 20.0f + static_cast<float>(i % 40);
            return Sample(v, 0, 0, 0, v);
        });
        BrowserChart view;
        view.Show(r);
        view.Zoom(6); // Zoom In 10X
        ASSERT_TRUE(view.chart.View().Scroll().bar.visible);
        // The channel whose scale is labelled: 0 for model 3 and 5 for model 6.
        const int shown = model == 3 ? 0 : 5;
        const auto labels = view.LeftLabels();
        // Labelled on the curve's own grid, as its stacked pane is, not every 20 units.
        ASSERT_GE(labels.size(), 5u);
        for (const auto& [value, row] : labels) {
            // Each label's row must be the one ValueToY gives for its value on that channel.
            EXPECT_EQ(row, view.chart.View().ValueToY(shown, value)) << value;
        }
    }
}

TEST(ChartFeedTest, SelectingASampleRecentresASharedScaleAsOne)
{
    // Temperature and dew point share the left scale; zoomed in 16X both lie
    // above it, and selecting a sample moves them by the same amount.
    ScopedTimeZone zone("UTC");
    // Temperature cycles from 20 to 27 at 60 %RH; channel 2 is derived from both.
    const TestRecord r =
        RunOf(1, 50, [](int i) { return Sample(20.0f + static_cast<float>(i % 8), 60.0f); });
    BrowserChart view;
    view.Show(r);
    ApplyYZoom(view.chart, *view.browser.YZoom(6));
    const TrendChart& chart = view.chart;
    // After the Y zoom the two channels already share a top.
    ASSERT_EQ(chart.Model().Channel(0).yMax, chart.Model().Channel(2).yMax);
    // Sample 7 has temperature 27.
    view.chart.SelectSample(7);
    EXPECT_FLOAT_EQ(chart.Model().Channel(2).yMin, chart.Model().Channel(0).yMin);
    EXPECT_FLOAT_EQ(chart.Model().Channel(2).yMax, chart.Model().Channel(0).yMax);
    const ChartRect& pane = chart.View().Geometry().panes[0];
    const int y = chart.View().ValueToY(0, chart.View().GetValue(0, 7));
    // The selected sample's row must fall inside the first pane, top inclusive and bottom
    // exclusive.
    EXPECT_TRUE(y >= pane.top && y < pane.bottom) << y;
}

TEST(ChartFeedTest, ANewRecordOrRangeOpensAtItsStartWithTheCursorCleared)
{
    ScopedTimeZone zone("UTC");
    // 700 samples cycling from 0 to 29.
    const TestRecord first =
        RunOf(1, 700, [](int i) { return Sample(static_cast<float>(i % 30)); });
    // 400 samples offset by 0.5, so the read-out shows which record is displayed.
    const TestRecord second =
        RunOf(1, 400, [](int i) { return Sample(static_cast<float>(i % 30) + 0.5f); });
    BrowserChart view;
    TrendChart& chart = view.chart;
    view.Show(first);
    view.Zoom(6); // Zoom In 10X
    // Five page-rights move the first visible sample past 300 before sample 380 is selected.
    for (int k = 0; k < 5; ++k) {
        chart.OnHScroll(ChartScrollCode::PageRight, 0);
    }
    chart.SelectSample(380);
    ASSERT_GT(chart.View().Scroll().firstVisible, 300);
    ASSERT_EQ(chart.View().Cursor().sample, 380);

    // The start of a feed: scrolled to 0, cursor on sample 0 and no selection (-1).
    auto opensAtStart = [&] {
        EXPECT_EQ(chart.View().Scroll().firstVisible, 0);
        EXPECT_EQ(chart.View().Scroll().position, 0);
        EXPECT_EQ(chart.View().Cursor().sample, 0);
        EXPECT_EQ(chart.Model().SelectedSample(), -1);
    };
    view.Show(second); // a new record
    view.Zoom(6);      // zoomed in again, as before
    opensAtStart();
    // Sample 0 of the second record reads 0 % 30 + 0.5 = 0.5.
    EXPECT_EQ(chart.View().Cursor().texts[0].substr(0, 3), "0.5");

    chart.SelectSample(300);
    // The range starts one minute after the record's start, so its first sample is sample 1, which
    // reads 1 + 0.5 = 1.5.
    view.browser.FillRecords(1387620000 + 60, 1387620000 + 390 * 60); // a new Browse range
    // Only three boxes are checked, which still leaves the first channel's read-out.
    ApplyTrendFeed(chart, view.browser.Feed(), view.browser.Channels(), {true, true, true}, 10);
    view.Zoom(6);
    opensAtStart();
    EXPECT_EQ(chart.View().Cursor().texts[0].substr(0, 3), "1.5"); // the range's first sample
}

} // namespace

namespace {

TEST(ChartFeedTest, ReadoutShowsTheListsDecimalsInBoxesThatDoNotOverlap)
{
    ScopedTimeZone zone("UTC");
    // Two samples, with a fractional sixth value of 1.2345, to check that the read-out uses the
    // list's decimals.
    const TestRecord r =
        MakeRecord(DeviceLQ4720, {Sample(20.0f, 50.0f, 10132.0f, 12.5f, 45.0f, 1.2345f),
                                  Sample(21.0f, 51.0f, 10130.0f, 12.0f, 46.0f, 1.25f)});
    RecordBrowser browser;
    browser.LoadRecord(&r);
    RecordingHost host;
    TrendChart chart;
    chart.SetHost(&host);
    // A wide window so that every read-out box fits.
    chart.OnSize(1600, 500);
    SetUpChart(chart, browser.Texts(), 1387620000);
    std::array<bool, kDisplayChannels> boxes{};
    boxes.fill(true);
    ApplyTrendFeed(chart, browser.Feed(), browser.Channels(), boxes, 10);
    // Home moves the cursor to the first sample, and OnKey reports that it handled the key.
    ASSERT_TRUE(chart.OnKey(ChartKey::Home));

    const RecordTable& list = browser.Data();
    // Boxes must start right of the x-value box, and each must start right of the previous value
    // box.
    int previousRight = chart.View().Cursor().xValueBox.right;
    for (std::size_t i = 0; i < list.Columns().size(); ++i) {
        // tableIndex minus 2 is the read-out channel; columns below 2 have no read-out and are
        // skipped.
        const int c = list.Columns()[i].tableIndex - 2;
        if (c < 0) {
            continue;
        }
        SCOPED_TRACE(list.Title(static_cast<int>(i)));
        // The read-out's number is the list's cell.
        EXPECT_EQ(
            chart.View().Cursor().texts[c].substr(0, list.Cell(0, static_cast<int>(i)).size()),
            list.Cell(0, static_cast<int>(i)));
        const ChartRect& name = chart.View().Cursor().nameBoxes[static_cast<std::size_t>(c)];
        const ChartRect& value = chart.View().Cursor().valueBoxes[static_cast<std::size_t>(c)];
        EXPECT_GT(name.left, previousRight);
        // Each value box is at least its text's width plus 4.
        EXPECT_GE(value.Width(), host.canvas.TextWidth(chart.View().Cursor().texts[c]) + 4);
        previousRight = value.right;
    }
}

} // namespace
