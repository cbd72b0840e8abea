/*
 * Checks the geometry and text the chart lays out once Show has drawn it: how stacked panes split
 * the plot height, how the scroll bar is scaled and placed, which samples are visible, the x grid
 * and its labels, two-line time labels, the y grid rows and scale labels, and the TrimZeros,
 * FormatScaleValue and StepDecimals helpers. Drawn output is read back from the recording canvas.
 * Labels are Text calls picked out by the row or column they sit in, and grid lines are Pixels
 * calls whose points share one x or one y.
 */
#include "chart/ChartText.h"
#include "tests/chart/ChartFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Every value is 0, so only the layout varies between cases.
float Flat(int, int)
{
    return 0.0f;
}
int Index(int i)
{
    return i;
}

TEST(ChartLayout, ThreeStackedPanesShareThePlotHeightWithTwoPixelGaps)
{
    ChartFixture f(800, 346);
    f.Load(3, 10, Index, Flat);
    f.chart.SetStacked(true);
    f.Show(0, 5, 100);
    ASSERT_EQ(f.chart.View().Geometry().plotHeight, 300);
    const int top = f.chart.View().Geometry().plot.top;
    // 300 rows for three panes with two 2-row gaps: heights 98, 99 and 99 plus 4 gap rows make
    // 300, each pane starting 2 rows below the previous pane's bottom.
    const int expected[3][2] = {{0, 98}, {100, 199}, {201, 300}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(f.chart.View().Geometry().panes[c].top - top, expected[c][0]) << c;
        EXPECT_EQ(f.chart.View().Geometry().panes[c].bottom - top, expected[c][1]) << c;
    }
    // A hidden channel keeps the whole curve area and the others share it.
    f.chart.SetChannelVisible(1, false);
    // The hidden channel's pane covers rows 0..300 of the plot.
    EXPECT_EQ(f.chart.View().Geometry().panes[1].top - top, 0);
    EXPECT_EQ(f.chart.View().Geometry().panes[1].bottom - top, 300);
    // The two visible panes now meet across a single 2-row gap.
    EXPECT_EQ(f.chart.View().Geometry().panes[2].top - top,
              f.chart.View().Geometry().panes[0].bottom - top + 2);
}

TEST(ChartLayout, LargeXRangeScalesTheScrollBar)
{
    ChartFixture f;
    f.Load(1, 100, Index, Flat);
    f.Show(0, 65534, 1000);
    // A 65534-unit range is scaled by 2 on the bar, so the 1000-unit span becomes a bar page of
    // 500.
    EXPECT_FLOAT_EQ(f.chart.View().Scroll().scale, 2.0f);
    const ChartScrollBar& bar = f.host.bar;
    EXPECT_TRUE(bar.visible);
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 32766);
    EXPECT_EQ(bar.page, 500);
    // The bar takes the foot of the plot, and the curves end above it.
    EXPECT_EQ(bar.rect.bottom, f.chart.View().Geometry().plot.bottom);
    // The curve area is the plot minus the bar's 16-row strip.
    EXPECT_EQ(f.chart.View().Geometry().plotHeight, f.chart.View().Geometry().plot.Height() - 16);
}

TEST(ChartLayout, ScrollLineStepIsATwentiethOfTheSpan)
{
    const struct
    {
        int span;
        int step;
    } cases[] = {{100, 5}, {10, 1}, {19, 1}, {1000, 50}};
    for (const auto& c : cases) {
        ChartFixture f;
        f.Load(1, 100, Index, Flat);
        f.Show(0, 10000, c.span);
        EXPECT_EQ(f.chart.View().Scroll().lineStep, c.step) << c.span;
    }
}

TEST(ChartLayout, SpanWiderThanTheRangeNeedsNoScrollBarAndShowsBothEdges)
{
    ChartFixture f;
    f.Load(1, 150, Index, Flat);
    f.Show(0, 50, 100);
    EXPECT_FALSE(f.host.bar.visible);
    EXPECT_EQ(f.chart.View().Scroll().position, 0);
    EXPECT_EQ(f.chart.View().Scroll().firstVisible, 0);
    // A 100-unit span over a 0..50 range keeps the window at 0..100.
    EXPECT_EQ(f.chart.View().Scroll().visibleCount, 101); // x 0..100, both edges included
}

// Labels sit in the row under the plot; grid lines are dotted columns of pixels.
struct XAxisDrawn
{
    // Texts of the calls whose top lies on the label row just under the plot.
    std::vector<std::string> labels;
    // A set, so several pixel calls on one column count as one grid line.
    std::set<int> gridColumns;
};

// Collects what the last draw put on the x axis: labels on the row 2 pixels under the plot, and
// vertical grid lines as Pixels calls whose first and last points share an x.
XAxisDrawn DrawnXAxis(const ChartFixture& f)
{
    XAxisDrawn out;
    const int labelTop = f.chart.View().Geometry().plot.bottom + 2;
    for (const DrawCall& call : f.host.canvas.Of(DrawCall::Text)) {
        if (call.rect.top == labelTop) {
            out.labels.push_back(call.text);
        }
    }
    for (const DrawCall& call : f.host.canvas.Of(DrawCall::Pixels)) {
        if (call.points.size() > 1 && call.points.front().x == call.points.back().x) {
            out.gridColumns.insert(call.points.front().x);
        }
    }
    return out;
}

TEST(ChartLayout, XGridCoversEveryStepMultipleInsideTheWindow)
{
    const struct
    {
        int span;
        std::vector<std::string> labels;
        std::size_t gridLines;
    } cases[] = {
        {30, {"100", "110", "120"}, 3}, // v_end 125
        {25, {"100", "110", "120"}, 2}, // 120 == v_end: labelled, no grid line
    };
    for (const auto& c : cases) {
        ChartFixture f(1000, 346);
        f.Load(1, 400, Index, Flat);
        f.chart.SetXGridStep(10.0f);
        f.Show(95, 400, c.span);
        // The window starts at the range's start, 95, so the first multiple of 10 inside it is
        // 100.
        ASSERT_EQ(f.chart.View().Scroll().position, 95);
        const XAxisDrawn drawn = DrawnXAxis(f);
        EXPECT_EQ(drawn.labels, c.labels) << c.span;
        EXPECT_EQ(drawn.gridColumns.size(), c.gridLines) << c.span;
    }
}

TEST(ChartLayout, OverlappingXLabelsLeaveOnlyTheFirstAndTheLast)
{
    ChartFixture f(300, 346);
    f.Load(1, 400, Index, Flat);
    f.chart.SetXGridStep(10.0f);
    // At 300 pixels for 300 units, the labels every 10 units collide, and only the first and the
    // last are drawn.
    f.Show(0, 400, 300);
    const XAxisDrawn drawn = DrawnXAxis(f);
    EXPECT_EQ(drawn.labels, (std::vector<std::string>{"0", "300"}));
}

TEST(ChartLayout, TwoLineTimeLabelsPutTheTimeAboveTheDate)
{
    ChartFixture f(1000, 346);
    f.chart.SetTimeLabelLines(2);
    f.Load(
        1, 10, [](int i) { return 86400 * 365 + 3600 * i; }, Flat);
    f.chart.SetTimeFormat(true, "%m-%d-%y %H:%M:%S");
    f.chart.SetXGridStep(5.0f);
    f.Show(0, 9, 20);
    std::vector<DrawCall> parts;
    const int labelTop = f.chart.View().Geometry().plot.bottom + 2;
    for (const DrawCall& call : f.host.canvas.Of(DrawCall::Text)) {
        if (call.rect.top == labelTop) {
            parts.push_back(call);
        }
    }
    // A grid step of 5 over samples 0..9 labels samples 0 and 5, and each label is drawn as two
    // Text calls.
    ASSERT_EQ(parts.size(), 4u); // samples 0 and 5, two lines each
    // The upper part is the 8-character time; it is not bottom-aligned, while the date part below
    // it is.
    EXPECT_EQ(parts[0].text.size(), 8u);
    EXPECT_NE(parts[0].text.find(':'), std::string::npos);
    EXPECT_EQ(parts[0].align & AlignBottom, 0u);
    EXPECT_NE(parts[1].text.find('-'), std::string::npos);
    EXPECT_NE(parts[1].align & AlignBottom, 0u);
    // 8 characters at 7 pixels each: the rectangle is as wide as one line, not as the whole
    // formatted text.
    EXPECT_EQ(parts[0].rect.Width(), 8 * 7); // the wider part, not the whole text
}

TEST(ChartLayout, TrimZerosAndScaleTexts)
{
    const struct
    {
        const char* in;
        const char* out;
    } trims[] = {{"12.50", "12.5"}, {"3.000", "3"},    {"100", "100"},
                 {"0.0", "0"},      {"-2.10", "-2.1"}, {"", ""}};
    for (const auto& t : trims) {
        EXPECT_EQ(TrimZeros(t.in), t.out) << t.in;
    }
    EXPECT_EQ(FormatScaleValue(1500, 0), "1500");
    // Zero decimals still show a fraction the value has: 0.8 stays "0.8".
    EXPECT_EQ(FormatScaleValue(0.8, 0), "0.8");
    EXPECT_EQ(FormatScaleValue(-20, 0), "-20");
    // Requested decimals are trimmed too: 12.5 with 2 gives "12.5", and 3 with 3 gives "3".
    EXPECT_EQ(FormatScaleValue(12.5, 2), "12.5");
    EXPECT_EQ(FormatScaleValue(3, 3), "3");
}

TEST(ChartLayout, YScaleOnATallPaneKeepsEdgeLabelsInsideTheStrip)
{
    // Two stacked panes in a 404-pixel plot: the first is 201 pixels high.
    ChartFixture f(800, 450);
    f.Load(2, 10, Index, Flat);
    f.chart.SetStacked(true);
    f.chart.SetYRange(0, 0, 100);
    f.chart.SetYGridStep(0, 10);
    f.Show(0, 5, 100);
    const ChartRect pane = f.chart.View().Geometry().panes[0];
    // 404 rows with a 2-row gap leave 201 rows for the first pane.
    ASSERT_EQ(pane.Height(), 201);
    std::set<int> rows;
    // Horizontal grid rows are Pixels calls whose first and last points share a y strictly inside
    // the pane.
    for (const DrawCall& call : f.host.canvas.Of(DrawCall::Pixels)) {
        const int y = call.points.front().y;
        if (call.points.size() > 1 && call.points.back().y == y && y >= pane.top &&
            y < pane.bottom) {
            rows.insert(y);
        }
    }
    std::set<int> expectedRows;
    for (int k = 1; k <= 9; ++k) {
        // Step 10 over 0..100 in 201 rows is 20 rows a step, counted up from the bottom row
        // pane.bottom - 1; only the nine inner lines for 10..90 are drawn.
        expectedRows.insert(pane.bottom - 1 - 20 * k);
    }
    EXPECT_EQ(rows, expectedRows);
    std::vector<DrawCall> labels;
    for (const DrawCall& call : f.host.canvas.Of(DrawCall::Text)) {
        // Left of the pane and within 7 rows of its edges, so labels sitting on the pane's top and
        // bottom rows are included.
        if (call.rect.right < pane.left && call.rect.top >= pane.top - 7 &&
            call.rect.bottom <= pane.bottom + 7) {
            labels.push_back(call);
        }
    }
    // Eleven labels, 0 through 100 in steps of 10.
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(labels.front().text, "0");
    // A stacked pane's end labels stay within the pane, clear of the next pane's.
    EXPECT_EQ(labels.front().rect.bottom, pane.bottom);
    EXPECT_NE(labels.front().align & AlignBottom, 0u);
    EXPECT_EQ(labels.back().text, "100");
    EXPECT_EQ(labels.back().rect.top, pane.top);
    EXPECT_EQ(labels.back().align & (AlignVCenter | AlignBottom), 0u);
}

// Scale labels left of the plot, lowest on the screen first.
std::vector<DrawCall> LeftScaleLabels(const ChartFixture& f)
{
    std::vector<DrawCall> labels;
    for (const DrawCall& call : f.host.canvas.Of(DrawCall::Text)) {
        if (call.rect.right < f.chart.View().Geometry().plot.left &&
            call.rect.top >= f.chart.View().Geometry().topMargin) {
            labels.push_back(call);
        }
    }
    std::sort(labels.begin(), labels.end(),
              [](const DrawCall& a, const DrawCall& b) { return a.rect.top > b.rect.top; });
    return labels;
}

TEST(ChartLayout, ScaleLabelsCarryTheDecimalsTheStepNeedsAndAreNeverCut)
{
    const struct
    {
        double step;
        int decimals;
    } steps[] = {{20, 0},     {3, 0},      {110, 0},     {0.8f, 1}, {0.5, 1}, {0.25, 2},
                 {3.3333, 1}, {0.0037, 4}, {0.00185, 4}, {0, 0},    {-1, 0}};
    for (const auto& s : steps) {
        // The decimals are the fewest that show the step, e.g. 0.25 needs 2 and 0.00185 needs 4; a
        // step of 0 or below gives 0.
        EXPECT_EQ(StepDecimals(s.step), s.decimals) << s.step;
    }

    // A flow of 1.2285..1.2470 in a stacked pane, as the Data View shows it: no axis titles.
    // The labels sit on the multiples of the step.
    ChartFixture f(1000, 400);
    f.Load(2, 10, Index, [](int c, int i) { return c == 0 ? 1.2285f + 0.001f * i : 50.0f; });
    f.chart.ShowAxisTitles(false);
    f.chart.SetStacked(true);
    f.chart.SetYRange(0, 1.2285f, 1.2470f);
    // (1.2470 - 1.2285) / 5 = 0.0037, a step needing 4 decimals.
    f.chart.SetYGridStep(0, (1.2470f - 1.2285f) / 5);
    f.chart.SetYRange(1, 0, 100);
    f.chart.SetYGridStep(1, 20);
    f.Show(0, 9, 9);
    std::vector<std::string> flow;
    for (const DrawCall& label : LeftScaleLabels(f)) {
        EXPECT_GE(label.rect.left, 0) << label.text;
        // Labels ending above pane 0's bottom belong to the flow channel, taken in rising order.
        if (label.rect.bottom <= f.chart.View().Geometry().panes[0].bottom) {
            flow.push_back(label.text);
        }
    }
    ASSERT_GE(flow.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(flow.begin(), flow.begin() + 5),
              (std::vector<std::string>{"1.2321", "1.2358", "1.2395", "1.2432", "1.2469"}));
    // The margin holds six characters such as "1.2321" at 7 pixels each, plus 4 pixels.
    EXPECT_GE(f.chart.View().Geometry().leftMargin, 6 * 7 + 4);
}

TEST(ChartLayout, StackedPanesKeepTheirScaleLabelsApart)
{
    // Three panes of about 98 rows with a label every 10 rows: labels may not
    // cover each other, within a pane or across the gap to the next.
    ChartFixture f(800, 346);
    f.Load(3, 10, Index, Flat);
    f.chart.SetStacked(true);
    for (int c = 0; c < 3; ++c) {
        f.chart.SetYRange(c, -10, 80);
        // A step of 9 over -10..80 gives labels every 10 or so rows in a pane of about 98.
        f.chart.SetYGridStep(c, 9);
    }
    f.Show(0, 5, 100);
    const std::vector<DrawCall> labels = LeftScaleLabels(f);
    ASSERT_GE(labels.size(), 9u);
    for (std::size_t k = 1; k < labels.size(); ++k) {
        // Labels are sorted from the bottom up, so each must end no more than 2 rows below the top
        // of the one beneath it.
        EXPECT_LE(labels[k].rect.bottom - 2, labels[k - 1].rect.top)
            << labels[k].text << " over " << labels[k - 1].text;
    }
    for (const DrawCall& label : labels) {
        bool inOnePane = false;
        for (int c = 0; c < 3; ++c) {
            const ChartRect& pane = f.chart.View().Geometry().panes[c];
            inOnePane =
                inOnePane || (label.rect.top >= pane.top && label.rect.bottom <= pane.bottom);
        }
        // No label may hang across the gap between two panes.
        EXPECT_TRUE(inOnePane) << label.text;
    }
}

} // namespace
