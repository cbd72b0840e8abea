/*
 * Draws TrendChart through ChartFixture into a recording canvas and checks the calls it records:
 * which lines, ellipses, fills and texts appear, where, and in what colour. Red is the colour
 * channel 0's curve and title are drawn in, Index uses each sample's number as its x, and Count
 * tallies calls of one kind and colour. Each test loads data and calls Show to lay out and draw.
 * It clears the host before any redraw it wants to inspect on its own.
 */
#include "canvas/ChartContrast.h"
#include "tests/chart/ChartFixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr ChartColor Red = ChartRgb(255, 0, 0);

int Index(int i)
{
    return i;
}

std::size_t Count(const std::vector<DrawCall>& calls, DrawCall::Kind kind, ChartColor color)
{
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(),
                      [&](const DrawCall& c) { return c.kind == kind && c.color == color; }));
}

TEST(ChartDraw, SamplesInOnePixelColumnDrawOnlyTheSelectedOne)
{
    ChartFixture f;
    f.Load(1, 10, Index, [](int, int i) { return static_cast<float>(i * 10); });
    // A span of 100000 over x values 0 to 9 puts all ten samples in the plot's first pixel column,
    // so no curve segment is drawn.
    f.Show(0, 100000, 100000);
    ASSERT_EQ(f.chart.View().Scroll().visibleCount, 10);
    EXPECT_TRUE(f.host.canvas.LinesIn(Red).empty());

    f.host.Clear();
    // Selecting sample 5 draws one vertical line in that column, from the first sample's value, 0,
    // to the selected one's, 50.
    f.chart.SelectSample(5);
    const auto lines = f.host.canvas.LinesIn(Red);
    ASSERT_EQ(lines.size(), 1u);
    const int x = f.chart.View().Geometry().plot.left;
    EXPECT_EQ(lines[0].from, (ChartPoint{x, f.chart.View().ValueToY(0, 0.0f)}));
    EXPECT_EQ(lines[0].to, (ChartPoint{x, f.chart.View().ValueToY(0, 50.0f)}));
}

TEST(ChartDraw, CurvesDrawOnePointPerPixelColumn)
{
    ChartFixture f(487, 346);
    f.chart.ShowAxisTitles(false);
    f.Load(1, 4001, Index, [](int, int i) { return static_cast<float>(i % 7); });
    f.Show(0, 4000, 4000); // 401-pixel plot: ten samples per column
    ASSERT_EQ(f.chart.View().Geometry().plotWidth, 401);
    // 401 columns of points are joined by 400 segments.
    EXPECT_EQ(f.host.canvas.LinesIn(Red).size(), 400u);
}

TEST(ChartDraw, NodeTagsOnlyWhereThePointsAreFartherApartThanTheRadius)
{
    const struct
    {
        int span;
        std::size_t ellipses;
    } cases[] = {{200, 0}, {100, 100}}; // 2 and 4 pixels apart
    for (const auto& c : cases) {
        ChartFixture f(487, 346);
        f.chart.ShowAxisTitles(false);
        f.chart.SetNodeTagSize(3);
        f.Load(1, 101, Index, [](int, int) { return 0.0f; });
        // A span of 200 over 401 pixels puts points 2 pixels apart, which is within the radius 3,
        // so no tags are drawn. A span of 100 puts them 4 pixels apart, and 100 tags are expected.
        f.Show(0, 100, c.span);
        ASSERT_EQ(f.chart.View().Geometry().plotWidth, 401);
        const auto ellipses = f.host.canvas.Of(DrawCall::Ellipse);
        EXPECT_EQ(ellipses.size(), c.ellipses) << c.span;
        if (!ellipses.empty()) {
            const int left = f.chart.View().Geometry().plot.left;
            const int y = f.chart.View().ValueToY(0, 0.0f);
            // The first tag is centred on sample 1, 4 pixels right of the plot's left edge, in a
            // box 3 pixels out on each side.
            EXPECT_EQ(ellipses.front().rect, (ChartRect{left + 4 - 3, y - 3, left + 4 + 3, y + 3}));
        }
    }
}

TEST(ChartDraw, SelectedSampleCarriesADarkerTriangleOfFourPaths)
{
    ChartFixture f(487, 346);
    f.chart.ShowAxisTitles(false);
    f.Load(2, 101, Index, [](int, int) { return 10.0f; });
    f.chart.SetChannelVisible(1, false);
    f.Show(0, 100, 100);
    f.host.Clear();
    f.chart.SelectSample(50);
    // With 4 pixels per x unit, sample 50 lies 200 pixels right of the plot's left edge.
    const int sx = f.chart.View().Geometry().plot.left + 200;
    const int sy = f.chart.View().ValueToY(0, 10.0f);
    std::vector<std::pair<ChartPoint, ChartPoint>> expected;
    // Four nested triangles shrink by one pixel per step: the tip rises by k and the base, 8-2k
    // wide, sits at sy-8+k. Each is drawn tip, left, right, back to tip.
    for (int k = 0; k < 4; ++k) {
        const ChartPoint tip{sx, sy - k}, left{sx - 4 + k, sy - 8 + k},
            right{sx + 4 - k, sy - 8 + k};
        expected.insert(expected.end(), {{tip, left}, {left, right}, {right, tip}});
    }
    std::vector<std::pair<ChartPoint, ChartPoint>> drawn;
    for (const DrawCall& line : f.host.canvas.LinesIn(ChartRgb(127, 0, 0))) {
        EXPECT_EQ(line.pen.width, 1);
        drawn.emplace_back(line.from, line.to);
    }
    EXPECT_EQ(drawn, expected);
    // A selection beyond the window draws no triangle.
    f.chart.SetXSpan(20);
    f.host.Clear();
    f.chart.EnableRefresh(true);
    EXPECT_TRUE(f.host.canvas.LinesIn(ChartRgb(127, 0, 0)).empty());
}

TEST(ChartDraw, LimitLinesOnlyInsideTheYRange)
{
    ChartFixture f;
    f.Load(1, 10, Index, [](int, int) { return 0.0f; });
    // Channel 0's y range is 0 to 100, so the limit at 150 falls outside it and must not be drawn.
    f.chart.SetYRange(0, 0, 100);
    const float values[2] = {50.0f, 150.0f};
    const ChartColor colors[2] = {ChartRgb(0, 0, 255), ChartRgb(0, 128, 128)};
    // Style 1 is expected to draw as a dash, as checked below.
    const int styles[2] = {1, 4};
    f.chart.SetLimitLines(0, values, colors, styles);
    f.chart.ShowLimitLines(0, true, true);
    f.Show(0, 9, 100);
    const auto low = f.host.canvas.LinesIn(colors[0]);
    ASSERT_EQ(low.size(), 1u);
    const ChartRect pane = f.chart.View().Geometry().panes[0];
    const int y = f.chart.View().ValueToY(0, 50.0f);
    EXPECT_EQ(low[0].from, (ChartPoint{pane.left, y}));
    // The limit line crosses the whole pane at its value's y.
    EXPECT_EQ(low[0].to, (ChartPoint{pane.right, y}));
    EXPECT_EQ(low[0].pen.style, ChartPenStyle::Dash);
    EXPECT_TRUE(f.host.canvas.LinesIn(colors[1]).empty());
}

TEST(ChartDraw, ReadoutRowOnlyWithVisibleChannels)
{
    ChartFixture f;
    f.Load(2, 10, Index, [](int c, int i) { return static_cast<float>(c + i); });
    f.chart.SetChannelName(1, "Hum", "%RH");
    f.chart.SetReadoutDecimals(1, 1);
    f.Show(0, 9, 100);
    const auto& calls = f.host.canvas.calls;
    // Three name boxes are filled while both channels are visible, and none once both are hidden
    // below.
    EXPECT_EQ(Count(calls, DrawCall::Fill, TrendView::ReadoutNameColor), 3u);
    const auto texts = f.host.canvas.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1"),
              texts.end()); // unnamed channel: its number
    // Channel 1's value at sample 0 is 1 + 0, shown with one decimal and its unit.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1.0 %RH"), texts.end());
    // The row ends at the plot's right edge.
    EXPECT_EQ(f.chart.View().Cursor().valueBoxes[1].right, f.chart.View().Geometry().plot.right);

    f.chart.SetChannelVisible(0, false);
    f.chart.SetChannelVisible(1, false);
    f.host.Clear();
    f.chart.EnableRefresh(true);
    EXPECT_EQ(Count(f.host.canvas.calls, DrawCall::Fill, TrendView::ReadoutNameColor), 0u);
    // With no visible channel, no lines are drawn at all.
    EXPECT_TRUE(f.host.canvas.Of(DrawCall::Line).empty());
    EXPECT_FALSE(f.host.canvas.Of(DrawCall::Outline).empty()); // the frame is still drawn
}

// A chart narrower than its read-out row keeps the time box whole and wraps
// the values onto further rows, above a plot that makes room for them.
TEST(ChartDraw, ReadoutRowWiderThanTheChartWrapsAboveThePlot)
{
    ChartFixture f(160, 300);
    f.Load(3, 10, Index, [](int c, int i) { return static_cast<float>(c + i); });
    // Fixed widths of 18 for the time box and 10 per channel cannot share one row at 160 pixels.
    f.chart.SetReadoutWidths(4, std::array{18, 10, 10, 10}.data());
    f.chart.SetFixedReadoutWidths(true);
    f.Show(0, 9, 100);
    EXPECT_EQ(f.chart.View().Cursor().xNameBox.left, 1);
    int previousTop = f.chart.View().Cursor().xNameBox.top;
    for (int c = 0; c < 3; ++c) {
        const ChartRect& name = f.chart.View().Cursor().nameBoxes[static_cast<std::size_t>(c)];
        const ChartRect& value = f.chart.View().Cursor().valueBoxes[static_cast<std::size_t>(c)];
        EXPECT_GT(name.top, previousTop) << c; // one row each
        EXPECT_LE(value.right, f.chart.View().Geometry().plot.right) << c;
        previousTop = name.top;
    }
    // The last row's value box must end more than a pixel above the plot's top.
    EXPECT_LT(f.chart.View().Cursor().valueBoxes[2].bottom + 1,
              f.chart.View().Geometry().plot.top - 1);
}

// Values that grow as the cursor moves take another row: the plot moves down
// to make room rather than be drawn over, and moves back for short values.
TEST(ChartDraw, ReadoutThatGrowsUnderTheCursorTakesASecondRowAboveThePlot)
{
    ChartFixture f(260, 300);
    // Samples 5 to 9 hold 1e12, whose text is far longer than 1.0, so moving the cursor there
    // widens every value box.
    f.Load(3, 10, Index, [](int, int i) { return i < 5 ? 1.0f : 1.0e12f; });
    f.Show(0, 9, 9);
    auto rowTops = [&] {
        std::vector<int> tops{f.chart.View().Cursor().xNameBox.top};
        for (int c = 0; c < 3; ++c) {
            tops.push_back(f.chart.View().Cursor().nameBoxes[c].top);
        }
        std::sort(tops.begin(), tops.end());
        tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
        return tops.size();
    };
    ASSERT_EQ(rowTops(), 1u);
    const int oneRowTop = f.chart.View().Geometry().plot.top;
    const int y = f.chart.View().Geometry().plot.top + 10;
    // A point one pixel right of sample 8's x selects sample 8.
    f.chart.TrackCursor(f.chart.View().SampleToX(8) + 1, y);
    EXPECT_EQ(f.chart.View().Cursor().sample, 8);
    EXPECT_GT(rowTops(), 1u);
    // The plot top moves down to make room for the extra rows.
    EXPECT_GT(f.chart.View().Geometry().plot.top, oneRowTop);
    for (int c = 0; c < 3; ++c) {
        const ChartRect& box = f.chart.View().Cursor().valueBoxes[c];
        EXPECT_LT(box.bottom + 1, f.chart.View().Geometry().plot.top - 2) << c;
        EXPECT_LE(box.right + 1, f.chart.View().Geometry().clientWidth) << c;
    }
    // Back on a short value, the row count and the plot top return to their one-row values.
    f.chart.TrackCursor(f.chart.View().SampleToX(1) + 1, f.chart.View().Geometry().plot.top + 10);
    EXPECT_EQ(rowTops(), 1u);
    EXPECT_EQ(f.chart.View().Geometry().plot.top, oneRowTop);
}

TEST(ChartDraw, StackedPanesGetSeparatorsScalesAndTitles)
{
    ChartFixture f;
    f.Load(3, 10, Index, [](int, int) { return 0.0f; });
    f.chart.SetChannelName(0, "Temp", "C");
    f.chart.SetStacked(true);
    f.Show(0, 9, 100);
    EXPECT_EQ(f.host.canvas.LinesIn(TrendView::SeparatorColor).size(),
              4u); // two under each upper pane
    const auto titles = f.host.canvas.Of(DrawCall::RotatedText);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0].text, "Temp(C)");
    EXPECT_EQ(titles[0].color, Red);
    // Stacked titles are rotated text in the channel's colour, drawn 2 pixels from the left edge.
    EXPECT_EQ(titles[0].from.x, 2);

    // Overlaid with more than one visible channel: no titles.
    f.chart.SetStacked(false);
    f.host.Clear();
    f.chart.EnableRefresh(true);
    EXPECT_TRUE(f.host.canvas.Of(DrawCall::RotatedText).empty());
    EXPECT_TRUE(f.host.canvas.LinesIn(TrendView::SeparatorColor).empty());
}

} // namespace

namespace {

// An empty range says so in the middle of the plot instead of drawing a grid
// and scales that measure nothing; with no text set the empty axes stay.
TEST(ChartDraw, AnEmptyChartWithATextShowsItCentredInsteadOfAxes)
{
    ChartFixture f;
    // Zero samples over two channels gives an empty range.
    f.Load(2, 0, Index, [](int, int) { return 0.0f; });
    f.chart.SetChannelVisible(0, true);
    f.chart.SetChannelVisible(1, true);
    f.chart.SetChannelName(0, "Temp", "C");
    f.Show(0, 6, 10);
    EXPECT_FALSE(f.host.canvas.Of(DrawCall::Pixels).empty()) << "without a text: the grid as ever";
    EXPECT_GT(f.host.canvas.Of(DrawCall::Text).size(), 3u) << "and its scale labels";

    // The text splits at each newline into three separately centred text calls.
    f.chart.SetEmptyText("No records here.\nThe record runs from A\nto B.");
    f.host.Clear();
    f.chart.Refresh();
    EXPECT_TRUE(f.host.canvas.Of(DrawCall::Line).empty());
    EXPECT_TRUE(f.host.canvas.Of(DrawCall::Pixels).empty());
    const std::vector<DrawCall> texts = f.host.canvas.Of(DrawCall::Text);
    ASSERT_EQ(texts.size(), 3u);
    const ChartRect plot = f.chart.View().Geometry().plot;
    EXPECT_EQ(texts[0].text, "No records here.");
    EXPECT_EQ(texts[2].text, "to B.");
    for (const DrawCall& line : texts) {
        EXPECT_LE(line.rect.left, plot.left);
        EXPECT_GE(line.rect.right, plot.right);
        // Equal sums of left and right mean each line's box is centred on the plot horizontally.
        EXPECT_EQ(line.rect.left + line.rect.right, plot.left + plot.right);
        EXPECT_EQ(line.align, AlignHCenter | AlignVCenter);
    }
    // The block sits in the middle of the plot, in a colour that reads on it.
    EXPECT_LE(std::abs((texts[0].rect.top + texts[2].rect.bottom) - (plot.top + plot.bottom)), 1);
    // The text must have a contrast of at least 4.5 against the plot background.
    EXPECT_GE(ChartContrast(texts[0].color, f.chart.Model().Appearance().plotBk), 4.5);

    // A plot narrower than the text: the plot's colour reaches under every line.
    f.chart.SetEmptyText("No records here.\nThe record runs from 2013-12-21 18:00:00\nto B.");
    f.chart.OnSize(260, 346);
    f.host.Clear();
    f.chart.Refresh();
    const ChartRect narrow = f.chart.View().Geometry().plot;
    const std::vector<DrawCall> lines = f.host.canvas.Of(DrawCall::Text);
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<DrawCall> fills = f.host.canvas.Of(DrawCall::Fill);
    for (const DrawCall& line : lines) {
        // Each character is taken as 7 pixels wide, so a line's text starts at its box centre
        // minus half that width.
        const int width = static_cast<int>(line.text.size()) * 7;
        const int left = (line.rect.left + line.rect.right - width) / 2;
        // Only a line of more than 30 characters is required to reach past the narrowed plot.
        if (line.text.size() > 30) {
            EXPECT_LT(left, narrow.left) << "wider than the plot";
        }
        // Some fill in the plot colour must cover the line's full height and its text's width,
        // clipped to the 0 to 260 client range.
        EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [&](const DrawCall& fill) {
            return fill.color == f.chart.Model().Appearance().plotBk &&
                   fill.rect.left <= std::max(0, left) && fill.rect.top <= line.rect.top &&
                   fill.rect.bottom >= line.rect.bottom &&
                   fill.rect.right >= std::min(260, left + width);
        })) << line.text;
    }
}

} // namespace
